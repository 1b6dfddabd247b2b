// A call that needs exclusive access to a collection may not also be
// handed a reference into it.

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
    }

    mut func put(value: &int) {  // note#m1@14: function 'put' is declared mut here  // note#m2@14: function 'put' is declared mut here
        this.second = *value;
    }
}

func conflict() {
    var b = Bag{};
    b.put(b.at(0));  // error#m1: cannot call this function: it requires exclusive access to 'b (variable)', but the same call also passes a borrow from it  // note#m1@6: this call also requires exclusive access to the same array here  // note#m1@12: this borrow from the same array is also passed here
}

func field_borrowed() {
    var b = Bag{};
    b.put(&b.first);  // error#m2: cannot call this function: it requires exclusive access to 'b (variable)', but the same call also passes a borrow from it  // note#m2@6: this call also requires exclusive access to the same array here  // note#m2@11: this borrow from the same array is also passed here
}

func through_a_lambda() {
    var b = Bag{};
    let reset = func(value: &int) {
        b.clear();  // note#m3@10: call to mut method 'clear' requires exclusive access
    };
    reset(b.at(0));  // error#m3: cannot call this function: it requires exclusive access to 'b (variable)', but the same call also passes a borrow from it  // note#m3@5: this call also requires exclusive access to the same array here  // note#m3@12: this borrow from the same array is also passed here
}

func separate() {
    var b = Bag{};
    var other = Bag{};
    b.put(other.at(0));
}

func copied_first() {
    var b = Bag{};
    let value = *b.at(0);
    b.put(&value);
}
