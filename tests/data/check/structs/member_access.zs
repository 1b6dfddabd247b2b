// Visibility of struct members through a module: a private member is
// reached only by its own struct (in every method and the constructor), a
// protected one is read anywhere and written only by its struct.

struct Ledger {
    private entries: *int;
    private used: int;
    protected capacity: int;
    name: string;

    func new(name: string, capacity: int) {
        this.name = name;
        this.capacity = capacity;
        this.used = 0;
        unsafe {
            this.entries = null;
        }
    }

    func len() int {
        return this.used;
    }

    mut func record(amount: int) bool {
        if this.used == this.capacity {
            return false;
        }
        this.used += 1;
        return true;
    }

    // Another ledger's private members are as reachable as its own.
    func same_size(other: &Ledger) bool {
        return this.used == other.used;
    }

    mut func grow(extra: int) {
        this.capacity += extra;
    }
}

// A generic struct's methods reach the private members of their instance.
struct Tally<T> {
    private last: *T;
    private hits: int;

    func new() {
        this.last = null;
        this.hits = 0;
    }

    mut func hit(item: *T) {
        this.last = item;
        this.hits += 1;
    }

    func count() int {
        return this.hits;
    }
}

struct Report {
    title: string = "";

    func summary(l: &Ledger) int {
        let room = l.capacity - l.len();
        return l.used;  // error@17: private member 'used' is not accessible from this scope
    }
}

func close_books(books: &mut Ledger, other: &Ledger) int {
    books.record(10);
    books.grow(5);
    books.name = "closed";
    books.capacity = 0;  // error@10: protected member 'capacity' is not writable in this scope
    books.used = 0;  // error@10: private member 'used' is not accessible from this scope
    let free: int = other.capacity - other.len();
    if books.same_size(other) {
        return free;
    }
    return books.len();
}
