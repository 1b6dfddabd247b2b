// A struct reads as a tuple through its `AsTuple` implementation.

import { AsTuple } from "std/ops";

struct Pair {
    a: int;
    b: string;

    impl AsTuple<Tuple<int, string>> {
        func as_tuple() Tuple<int, string> {
            return (this.a, this.b);
        }
    }
}

struct Count {
    n: int;

    impl AsTuple<int> {
        func as_tuple() int {
            return this.n;
        }
    }
}

func pairs(p: Pair, c: Count) {
    let (x, y) = p;
    let sx: string = x;  // error@22: cannot convert from int to string
    let iy: int = y;  // error@19: cannot convert from string to int
    let (u, v, w) = p;  // error@9: too many bindings in tuple destructure: expected at most 2, got 3
    let (n) = c;  // error@9: as_tuple() must return a Tuple type
}
