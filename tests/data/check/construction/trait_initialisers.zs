// Key-value and list construction through the std.ops traits: each entry
// is a call of `kv_init`, the items are the arguments of `list_init`; the
// runtime array is built through its own list initialiser.

import { KvInit, ListInit } from "std/ops";

struct Table {
    count: int = 0;

    impl KvInit<string, int> {
        mut func kv_init(key: string, value: int) {
            this.count += value;
        }
    }
}

struct Bag {
    count: int = 0;

    impl ListInit<int> {
        mut func list_init(...items: int) {
            this.count = items.len();
        }
    }
}

struct Plain {
    count: int = 0;
}

func build() {
    let table = Table{"a": 1, "b": 2};
    let wrong_value = Table{"a": "one"};  // error@34: cannot convert from string to int
    let wrong_key = Table{1: 1};  // error@27: cannot convert from int to string
    let plain = Plain{"a": 1};  // error@17: type 'Plain' does not support key-value initialization (missing KvInit implementation)
    let bag = Bag{1, 2, 3};
    let wrong_item = Bag{1, "two"};  // error@29: cannot convert from string to int
    let listed: Bag = {4, 5};
}

func arrays() {
    let written = Array<int>{1, 2};
    let wrong = Array<int>{1, "two"};  // error@31: cannot convert from string to int
    let expected: Array<string> = ["a", "b"];
    let empty: Array<int> = [];
    let first: int = [1, 2][0];
}
