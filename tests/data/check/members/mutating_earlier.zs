// revision: earlier
// A method declared `mut` is reached only through a mutable access; the
// message names the type reached through.

struct Counter {
    count: int;

    mut func inc() {}

    func peek() {
        let inc = this.inc;  // error@23: cannot access mutating method 'inc' on immutable reference Counter
    }

    mut func bump() {
        let inc = this.inc;
    }
}

func access(shared: &Counter, unique: &mut Counter, owned: Counter) {
    let a = shared.inc;  // error@19: cannot access mutating method 'inc' on immutable reference Counter
    let b = unique.inc;
    let c = owned.inc;
}
