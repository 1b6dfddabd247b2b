// A struct's own copy method must set every field that has no default
// value; a copy method lent by an embedded struct copies that struct only.

import { Copy } from "std/ops";

struct Buffer {
    data: *byte;
    size: int;  // error@5: field 'size' of type 'Buffer' has not been initialized in copy()
    label: string = "";

    func new() {
        this.data = null;
        this.size = 0;
    }

    impl Copy {
        mut func copy(other: &This) {
            this.data = other.data;
        }
    }
}

struct Slot {
    value: int = 0;
    used: bool = false;

    impl Copy {
        mut func copy(other: &This) {
            this.value = other.value;
        }
    }
}

// The default of `count` is replaced by the constructor, so the copy sets it.
struct Counter {
    count: int = 0;  // error@5: field 'count' of type 'Counter' has not been initialized in copy()
    step: int = 1;

    func new(start: int) {
        this.count = start;
    }

    impl Copy {
        mut func copy(other: &This) {
            this.step = other.step;
        }
    }
}

struct Tagged {
    ...Slot;
    tag: int;
}
