// `delete` releases what a raw pointer, a move reference or an owning value
// holds, in unsafe blocks only.

import { NoCopy } from "std/ops";

struct Handle {
    id: int;

    func delete() {}

    impl NoCopy {}
}

func release(p: *int, h: Handle, n: int, s: string) {
    delete p;  // error@5: 'delete' on raw pointer requires unsafe block
    delete h;  // error@5: 'delete' requires unsafe block
    unsafe {
        delete p;
        delete s;
        delete n;  // error@9: invalid operator 'delete' on type int
    }
}
