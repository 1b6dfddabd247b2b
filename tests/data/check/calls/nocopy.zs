// A value that cannot be copied is passed by move or by reference, not
// copied from a place, and is no type argument of a parameter that copies.

import { NoCopy } from "std/ops";

func consume<T: NoCopy>(value: T) {}

func look<T: NoCopy>(value: &T) {}

func keep<T>(value: T) {}

func forward<T: NoCopy>(a: T, b: T, c: T, r: &T) {
    consume(a);  // error@13: type 'T' cannot be copied (implements ops.NoCopy)
    consume(move b);
    look(r);
    keep<T>(move c);  // error@5: type 'T' cannot be copied (implements ops.NoCopy)
    keep(r);
}
