// A for-in loop gives its variables the element of what it walks: here a
// span. A struct whose `to_iter_mut` gives no iterator, and anything else,
// cannot be iterated.

import { MutIterable } from "std/ops";

struct NoCursor {
    count: int;

    impl MutIterable<int> {
        func to_iter_mut() int {
            return 0;
        }
    }
}

func spans(view: &[string], out: &mut [byte]) {
    for x in view {
        let n: int = x;  // error@22: cannot convert from string to int
    }
    for x in out {
        let s: string = x;  // error@25: cannot convert from byte to string
    }
}

func iterators(none: NoCursor, text: string) {
    for x in none {  // error@5: for expression must be an iterable, got NoCursor
    }
    for x in text {  // error@5: for expression must be an iterable, got string
    }
}
