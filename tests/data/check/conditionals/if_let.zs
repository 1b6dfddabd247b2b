// `if let` and `if var` bind the value of an optional in the then-block.

func needs(value: int) {}

func bindings(opt: ?int) int {
    if let x = opt {
        needs(x);
        return x + 1;
    }
    if var y = opt {
        y = y + 1;
        return y;
    }
    return 0;
}

func not_optional(n: int, s: string) {
    if let x = n {  // error@16: if let/var requires an optional expression, got 'int'
        needs(1);
    }
    if let Red{r} = s {  // error@21: if let enum pattern requires an enum expression, got 'string'
        needs(1);
    }
}
