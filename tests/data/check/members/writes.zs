// revision: earlier
// Writes through a member access: an immutable access cannot be written,
// a protected member only from its own struct.

struct Counter {
    count: int;
    protected level: int;

    func peek() {
        this.count = 1;  // error@13: immutable reference Counter cannot be modified
    }

    mut func reset() {
        this.count = 0;
        this.level = 0;
    }
}

func write(shared: &Counter, unique: &mut Counter) {
    shared.count = 1;  // error@11: immutable reference Counter cannot be modified
    unique.count = 1;
    unique.level = 1;  // error@11: protected member 'level' is not writable in this scope
}
