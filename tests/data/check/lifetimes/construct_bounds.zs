// Fields whose lifetimes are bound to outlive each other must borrow
// storage declared in that order.

struct Nest<'a: 'b, 'b> {
    long: &'a int;
    short: &'b int;
}

func in_order() {
    let x = 1;
    let y = 2;
    let nest = Nest{long: &x, short: &y};
}

func reversed() {
    let y = 2;
    let x = 1;  // error: 'x' does not live long enough
    let nest = Nest{long: &x, short: &y};  // note: referenced here
}

func same_storage() {
    let x = 1;  // error: 'x' does not live long enough
    let nest = Nest{long: &x, short: &x};  // note: referenced here
}
