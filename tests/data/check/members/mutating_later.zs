// revision: later
// A method declared `mut` is reached only through a mutable access; the
// message quotes the receiver as the formatter prints it. A value held by a
// parameter is not mutable either.

struct Counter {
    count: int;

    mut func inc() {}

    func peek() {
        let inc = this.inc;  // error@23: cannot access mutating method 'inc' on immutable reference 'this'
    }
}

func access(shared: &Counter, unique: &mut Counter, owned: Counter, kept: Counter) {
    let a = shared.inc;  // error@19: cannot access mutating method 'inc' on immutable reference 'shared'
    let b = unique.inc;
    let c = owned.inc;  // error@18: cannot access mutating method 'inc' on immutable reference 'owned'
    let e = (kept).inc;  // error@19: cannot access mutating method 'inc' on immutable reference '(kept)'
}
