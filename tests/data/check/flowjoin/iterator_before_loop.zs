// The same structs declared before the functions that walk them, each
// iterator before the struct that gives it.

import { MutIterable, MutIterator } from "std/ops";

struct CursorIter {
    left: int;

    impl MutIterator<int> {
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

struct PageIter<T> {
    left: int;

    impl MutIterator<T> {
        func next() ?&mut T {
            return null;
        }
    }
}

struct Pages<T> {
    count: int;

    impl MutIterable<PageIter<T>> {
        func to_iter_mut() PageIter<T> {
            return PageIter<T>{left: this.count};
        }
    }
}

func walk(cursor: Cursor, counter: Counter, pages: Pages<string>) int {
    var total = 0;
    for x in cursor {
        let n: int = *x;
        total = total + n;
    }
    for y in counter {
        let s: string = y;  // error@25: cannot convert from &mut int to string
    }
    for p in pages {
        let n: int = p;  // error@22: cannot convert from &mut string to int
    }
    return total;
}
