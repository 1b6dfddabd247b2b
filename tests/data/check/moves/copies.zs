// A non-copyable value is moved into a variable, never copied; a value
// made by the initialiser itself is moved without being named.

import { NoCopy } from "std/ops";

struct Handle {
    id: int;

    func delete() {}

    impl NoCopy {}
}

func make() Handle {
    return Handle{ id: 1 };
}

func copies(h: Handle, g: Handle) {
    let copied = h;  // error@18: type 'Handle' cannot be copied (implements ops.NoCopy)
    let moved = move g;
    let made = make();
    let built = Handle{ id: 2 };
}
