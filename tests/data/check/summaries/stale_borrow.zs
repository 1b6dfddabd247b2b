// A reference into a collection is unusable once a call that needs
// exclusive access to the collection has run; a call that only reads it
// leaves the reference alone.

struct Bag {
    first: int = 0;
    second: int = 0;

    func at(i: int) &int {
        if i == 0 {
            return &this.first;
        }
        return &this.second;
    }

    func total() int {
        return this.first + this.second;
    }

    mut func clear() {
        this.first = 0;
        this.second = 0;
    }
}

func stale() int {
    var b = Bag{};
    let r = b.at(0);
    b.clear();  // note#m1@6: invalidated here: call to mut method 'clear' requires exclusive access
    return *r;  // error#m1: borrow used after exclusive access call on 'b (variable)'  // note#m1@13: borrow referenced here
}

func read_only() int {
    var b = Bag{};
    let r = b.at(0);
    let sum = b.total();
    return *r + sum;
}

func taken_again() int {
    var b = Bag{};
    var r = b.at(0);
    b.clear();
    r = b.at(1);
    return *r;
}
