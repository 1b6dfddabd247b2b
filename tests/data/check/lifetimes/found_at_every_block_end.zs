// A dangling borrow is found at the end of the block that returns it, again
// at the end of every enclosing block of the same function, and once more
// at the module's end while the function's flow still holds it (a branch
// that returns is gone from it once the branches join). It is one fault:
// one diagnostic, with a note at each place that references it.

func two_returns(c: bool) &int {
    let x = 1;  // error@9: 'x' does not live long enough
    if c {
        return &x;  // note: referenced here
    }
    return &x;  // note: referenced here
}

// The lambda's own blocks report what its body does; the blocks of the
// function around it do not.
func around() {
    {
        let f = func() &int {
            let y = 2;  // error@17: 'y' does not live long enough
            return &y;  // note: referenced here
        };
    }
}

// A value read through a borrow of a local is a copy that borrows nothing.
func read_through() int {
    let y = 2;
    let r = &y;
    return *r;
}

func read_through_in_lambda() {
    let f = func() int {
        let y = 2;
        let r = &y;
        return *r;
    };
}
