// A systems-mode struct with a destructor says how its values are copied:
// by an own copy method, or not at all.

import { Copy, NoCopy } from "std/ops";

struct Handle {  // error: struct 'Handle' defines 'func delete()' but does not implement 'ops.Copy'; types with custom destructors must define copy semantics
    fd: int = 0;

    func delete() {}
}

struct Pooled {
    fd: int = 0;

    func delete() {}

    impl Copy {
        mut func copy(other: &This) {
            this.fd = other.fd;
        }
    }
}

struct Unique {
    fd: int = 0;

    func delete() {}

    impl NoCopy {}
}

struct Plain {
    fd: int = 0;
}
