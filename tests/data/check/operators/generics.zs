// An operator on a value of a type parameter comes from the parameter's
// bounds: `Add` gives `+` with the parameter's own type.

import { Add } from "std/ops";

func sum<T: Add>(a: T, b: T) T {
    let total: T = a + b;
    return total;
}

func unbounded<T>(a: T, b: T) T {
    return a + b;  // error@14: invalid operator '+' on type T
}
