// `if let` ending its line above the body's lines, on the way to
// `if let x = a {`: the name it binds and its value are still to be typed.
// One message; the body is read as the body, and the names the binding may
// yet declare are not said undeclared in it. After the `if`, they are.
func show(n: int) {}

func first(values: &Array<?int>) int {
    for v in *values {
        if let
            show(x);  // error@13: expected an identifier, got 'show'
            return x;
        }
    }
    show(x);  // error@10: undeclared identifier 'x'
    return 0;
}

// With its name and value written, the binding is checked as usual.
func second(a: ?int) int {
    if let x = a {
        let wrong: string = x;  // error@29: cannot convert from int to string
        return x;
    }
    return 0;
}
