// A where clause lends a struct's type parameter the methods of its bound,
// inside its own implement block only, and must name a type parameter.

import { Display } from "std/ops";

struct Labels<T> {
    count: int = 0;

    impl where T: Display {
        func describe(item: &T) string {
            return item.to_string();
        }
    }

    func plain(item: &T) string {
        return item.to_string();  // error@20: member 'to_string' not found for type &T
    }
}

struct Flat {
    impl where U: Display {}  // error@19: unknown type parameter 'U'
}
