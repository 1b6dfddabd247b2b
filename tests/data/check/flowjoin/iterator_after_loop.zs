// A for-in loop over structs whose iteration traits are generic interface
// instances, checked before the structs and their implementations are
// declared: the loop finds `to_iter_mut` and `next` all the same, and the
// variable is the element `next` gives.

import { MutIterable, MutIterator } from "std/ops";

func walk() int {
    var total = 0;
    let cursor = Cursor{items: 3};
    for x in cursor {
        let n: int = *x;
        total = total + n;
    }
    let counter = Counter{value: 2};
    for y in counter {
        let s: string = y;  // error@25: cannot convert from &mut int to string
    }
    return total;
}

// A field names a generic instance before its struct is declared.
struct Holder {
    inner: Pages<int>;
}

func walk_pages(h: Holder) {
    for p in h.inner {
        let s: string = p;  // error@25: cannot convert from &mut int to string
    }
}

// Its own iterator.
struct Counter {
    value: int;

    impl MutIterable<Counter>, MutIterator<int> {
        func to_iter_mut() Counter {
            return Counter{value: this.value};
        }
        func next() ?&mut int {
            return null;
        }
    }
}

struct Cursor {
    items: int;

    impl MutIterable<CursorIter> {
        func to_iter_mut() CursorIter {
            return CursorIter{left: this.items};
        }
    }
}

struct CursorIter {
    left: int;

    impl MutIterator<int> {
        func next() ?&mut int {
            return null;
        }
    }
}

struct Pages<T> {
    count: int;

    impl MutIterable<Pages<T>>, MutIterator<T> {
        func to_iter_mut() Pages<T> {
            return Pages<T>{count: this.count};
        }
        func next() ?&mut T {
            return null;
        }
    }
}
