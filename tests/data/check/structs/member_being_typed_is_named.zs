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

// And a field of an enum variant's payload: its patterns and constructions
// may name it.
enum Shift {
    Stay,
    Step {
        sta  // error@9: missing type declaration for variable 'sta'
        to: int;
    },
}

func distance(shift: Shift) int {
    return switch shift {
        Stay => 0,
        Step{start, to} => to - start,
    };
}

func step() Shift {
    return Shift.Step{start: 1, to: 2};
}
