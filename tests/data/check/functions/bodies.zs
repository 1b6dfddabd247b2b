// Bodies are checked against their signature: every return meets the result
// type, and a bare `return` gives nothing.

func nothing() {
    return;
}

func count() int {
    return;  // error@5: cannot convert from void to int
}

func maybe() ?int {
    if true {
        return null;
    }
    return 1;
}

func never_returns() never {
    return;  // error@5: cannot return from a function with return type 'never'
}

