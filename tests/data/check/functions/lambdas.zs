// Lambdas take the types their context does not write from the function type
// it expects.

func lambdas() {
    let twice: func(n: int) int = (n: int) => n * 2;
    let untyped = (n) => n;  // error@20: missing type annotation for parameter 'n'
}

func expected_types() {
    let typed: func(n: int) int = (n) => n;
    let checked: func(n: int) uint8 = (n) => {
        return 300;  // error@16: literal 300 does not fit in uint8
    };
    let wrong: func(n: int) string = (n) => {
        return n;  // error@16: cannot convert from int to string
    };
}
