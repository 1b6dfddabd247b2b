// A lambda that changes a collection it captures needs exclusive access to
// it at every call, and so does a lambda that calls such a lambda while it
// captures the collection too.

struct Bag {
    first: int = 0;
    second: int = 0;

    func at(i: int) &int {
        if i == 0 {
            return &this.first;
        }
        return &this.second;
    }

    mut func clear() {
        this.first = 0;
        this.second = 0;
    }
}

func through_lambdas() int {
    var b = Bag{};
    let inner = func() {
        b.clear();
    };
    let outer = func() {
        let before = b.first;
        inner();
    };
    let r = b.at(0);
    outer();  // note#m1@5: invalidated here: call to lambda 'outer' requires exclusive access because it captures a borrowed value
    return *r;  // error#m1: borrow used after exclusive access call on 'b (variable)'  // note#m1@13: borrow referenced here
}
