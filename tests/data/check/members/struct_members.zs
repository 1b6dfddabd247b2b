// Fields and methods of a struct value: their types, visibility, the
// mutating-method rule, and a method named without a call as a lambda.

struct Counter {
    count: int;
    private key: int;
    protected level: int;

    mut func inc() {}

    func get() int {
        return this.count;
    }

    func pick<T>(value: T) T {
        return value;
    }

    func same_key(other: &Counter) int {
        return other.key;
    }

    func own_key() int {
        return this.key;
    }
}

func read(c: &Counter) {
    let count: string = c.count;  // error@26: cannot convert from int to string
    let key = c.key;  // error@16: private member 'key' is not accessible from this scope
    let level: string = c.level;  // error@26: cannot convert from int to string
    let get: string = c.get;  // error@24: cannot convert from Lambda<func() int> to string
    let pick: string = c.pick;  // error@25: cannot convert from func(T) T to string
    let made = c.new;  // error@17: 'new' cannot be called via dot syntax
    let gone = c.delete;  // error@17: 'delete' cannot be called via dot syntax
    let missing = c.total;  // error@20: member 'total' not found for type Counter
}
