// A lambda that moves a variable it captures by reference moves it again
// at each call; below the call the caller may not use the variable. A
// lambda that captures the variable by value moves its own copy.

struct Buffer {
    size: int;
}

func moved_on_one_path(a: Buffer, c: bool) {
    let g = func() {
        if c {
            let taken = move a;
        }
    };
    g();  // note#m1@5: moved here
    let after = a;  // error#m1: 'a' used after move
}

func moved_on_every_path(a: Buffer) {
    let g = func() {
        let taken = move a;
    };
    g();  // note#m2@5: moved here
    let after = a;  // error#m2: 'a' used after move
}

func captured_by_value(a: Buffer) {
    let g = func[a]() {
        let taken = move a;
    };
    g();
    let after = a;
}

func never_called(a: Buffer) {
    let g = func() {
        let taken = move a;
    };
    let after = a;
}
