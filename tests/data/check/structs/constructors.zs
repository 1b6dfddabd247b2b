// A constructor must set every field that has no default value; a struct
// without one leaves that to each construction.

struct Sensor {
    id: int;
    reading: int;  // error@5: field 'reading' of type 'Sensor' has not been initialized
    unit: string = "C";

    func new(id: int) {
        this.id = id;
    }
}

struct Gauge {
    level: int;

    mut func new() {
        this.level = 0;
    }
}

// A default value overridden by the constructor is still set.
struct Meter {
    scale: int = 1;
    offset: int = 0;

    func new(scale: int) {
        this.scale = scale;
    }
}

struct Plain {
    x: int;
    y: int;
}

// A field written only by another method is not set by the constructor.
struct Lazy {
    cache: int;  // error@5: field 'cache' of type 'Lazy' has not been initialized

    func new() {}

    mut func fill() {
        this.cache = 1;
    }
}

// Private fields are written by the struct's own constructor and methods;
// other code may not touch them.
struct Account {
    private balance: int;
    private owner: string;

    func new(owner: string, start: int) {
        this.owner = owner;
        this.balance = start;
    }

    mut func deposit(amount: int) {
        this.balance += amount;
    }

    func total() int {
        return this.balance;
    }
}

func audit(a: &mut Account) int {
    a.deposit(10);
    a.balance = 0;  // error@6: private member 'balance' is not accessible from this scope
    return a.total();
}
