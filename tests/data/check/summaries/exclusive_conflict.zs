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

    mut func put(value: &int) {  // note: function 'put' is declared mut here // note: function 'put' is declared mut here
        this.second = *value;
    }
}

func conflict() {
    var b = Bag{};
    b.put(b.at(0));  // error: cannot call this function: it requires exclusive access to 'b (variable)', but the same call also passes a borrow from it // note: this call also requires exclusive access to the same array here // note: this borrow from the same array is also passed here
}

func field_borrowed() {
    var b = Bag{};
    b.put(&b.first);  // error: cannot call this function: it requires exclusive access to 'b (variable)', but the same call also passes a borrow from it // note: this call also requires exclusive access to the same array here // note: this borrow from the same array is also passed here
}

func through_a_lambda() {
    var b = Bag{};
    let reset = func(value: &int) {
        b.clear();  // note: call to mut method 'clear' requires exclusive access
    };
    reset(b.at(0));  // error: cannot call this function: it requires exclusive access to 'b (variable)', but the same call also passes a borrow from it // note: this call also requires exclusive access to the same array here // note: this borrow from the same array is also passed here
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
