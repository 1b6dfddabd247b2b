// A method whose result lives as long as its receiver: the result borrows
// the receiver, so it cannot leave the function that owns the receiver.

struct Counter {
    value: int;

    func get() &'this int {
        return &this.value;
    }
}

func leak() &int {
    let c = Counter{value: 1};  // error@9: 'c' does not live long enough
    return c.get();  // note: referenced here
}

func keep(c: &Counter) &int {
    return c.get();
}
