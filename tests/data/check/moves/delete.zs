// `delete` ends a value's life inside an unsafe block; a read after it is
// reported once per read, with a note at the `delete`.

struct Buffer {
    text: string;
}

func look(b: &Buffer) {}

func deleted(s: string, b: Buffer, flag: bool) {
    unsafe {
        delete s;  // note#m1@9: deleted here
        if flag {
            delete b;
        } else {
            delete b;  // note#m2@13: deleted here  // note#m3@13: deleted here
        }
    }
    let t = s;  // error#m1@13: 's' used after delete
    look(&b);  // error#m2@11: 'b' used after delete
    look(&b);  // error#m3@11: 'b' used after delete
}

func outside_unsafe(s: string, p: *int, n: int) {
    delete s;  // error@5: 'delete' requires unsafe block
    delete p;  // error@5: 'delete' on raw pointer requires unsafe block
    unsafe {
        delete n;  // error@9: invalid operator 'delete' on type int
    }
    let t = s;
}
