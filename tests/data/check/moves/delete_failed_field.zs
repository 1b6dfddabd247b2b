// A struct whose field's type failed (reported where it is written) may hold
// what needs destroying: deleting it is no second fault.

struct Buffer {
    text: strng;  // error@11: undeclared identifier 'strng'
}

func drop(b: Buffer) {
    unsafe {
        delete b;
    }
}
