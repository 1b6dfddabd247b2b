// A method whose header is being typed above its body may be the one the
// struct's other methods call.
struct Queue {
    items: Array<int>;

    func total() int {
        return this.count();
    }

    func cou
        return this.items.len();  // error@9: expected '(', got 'return'
    }
}

// So may a field whose name is being typed.
struct Pair {
    fir  // error@5: missing type declaration for variable 'fir'
    second: int;

    func sum() int {
        return this.first + this.second;
    }
}
