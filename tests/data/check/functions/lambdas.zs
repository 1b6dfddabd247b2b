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

enum Step {
    Up,
    Down,
}

func apply(start: int, step: func(acc: int, s: Step) int) int {
    return step(start, Step.Up);
}

// A switch statement in a lambda's body has arms that give no value,
// whatever type the lambda itself is expected to have.
func switch_in_lambda_body(s: Step) int {
    let declared: func(acc: int, s: Step) int = func(acc: int, s: Step) int {
        switch s {
            Up => {
                return acc + 1;
            },
            else => {
                return acc;
            },
        }
    };
    return apply(0, func(acc: int, s: Step) int {
        switch s {
            Up => {
                return acc + 1;
            },
            Down => {
                return "down";  // error@24: cannot convert from string to int
            },
        }
    });
}
