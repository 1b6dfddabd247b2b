// A struct whose type parameters are still being typed (`struct Pair<A`, or
// its header ended at its name, above the fields): the missing ">" or "{"
// is the one message; the names its members read and the arguments its uses
// pass may be parameters to come. A whole header still reports them.

struct Pair<A
    first: A;  // error@5: expected '>', got 'first'
    second: B;

    func swapped() Pair<B, A> {
        return Pair<B, A>{first: this.second, second: this.first};
    }
}

struct Box
    value: T;  // error@5: expected '{', got 'value'
}

struct Whole {
    value: T;  // error@12: undeclared identifier 'T'
}

func use_them() int {
    let p = Pair<int, string>{first: 1, second: "a"};
    let b = Box<int>{value: 2};
    let w: Whole<int> = Whole{};  // error@12: cannot instantiate non-generic type 'Whole' with type arguments
    return p.first + b.value;
}
