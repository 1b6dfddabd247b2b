// A function whose parameter list is still being typed (its ")" or its "("
// still to come) may yet declare the names its body reads, a lambda's body
// in it included, and take the arguments its calls pass: the list's end is
// the one message. A function whose header is whole still reports them.

func scale(value: int, fac
    let adjust = (x: int) => x + offset;  // error@5: expected ')', got 'let'
    return adjust(value * factor);
}

func shift
    return amount + 1;  // error@5: expected '(', got 'return'
}

func whole(value: int) int {
    return value * factr;  // error@20: undeclared identifier 'factr'
}

func callers() int {
    let a = scale(2, 3, 4);
    let b = shift(5);
    return whole(1, 2);  // error@12: wrong number of arguments for function call, expected 1, got 2
}
