// Value switches: integer and enum subjects, bare variant clauses, the value
// type of the arms and exhaustiveness.

enum Color {
    Red,
    Green,
    Blue,
}

func integers(n: int, flag: bool) int {
    let size = switch n {
        0 => 10,
        1, 2 => 20,
        else => 30,
    };
    // Only the variants of an enum can cover every value.
    let on = switch flag {  // error@14: non-exhaustive switch expression must have an else clause
        true => 1,
        false => 0,
    };
    return size + on;
}

func bare_and_qualified(c: Color) int {
    let bare = switch c {
        Red => 1,
        Green => 2,
        Blue => 3,
    };
    let qualified = switch c {
        Color.Red => 1,
        Color.Green, Color.Blue => 2,
    };
    return bare + qualified;
}

func exhaustiveness(c: Color) int {
    // Naming one variant twice covers it once.
    let twice = switch c {  // error@17: non-exhaustive switch expression must have an else clause
        Red => 1,
        Red => 2,
        Green => 3,
    };
    let missing = switch c {  // error@19: non-exhaustive switch expression must have an else clause
        Red => 1,
        Green => 2,
    };
    let with_else = switch c {
        Red => 1,
        else => 2,
    };
    // A switch used as a statement gives no value and needs no else.
    switch c {
        Red => {},
        Green => {},
    }
    return twice + missing + with_else;
}

func arm_values(c: Color) string {
    let text: string = switch c {
        Red => "red",
        Green => 2,  // error@18: cannot convert from int to string
        else => "other",
    };
    return text;
}

func not_switchable(s: string, f: float) {
    switch s {
        "a" => {},  // error@9: switch type string must be an enum or integer
        else => {}
    }
    switch f {
        1.5 => {},  // error@9: switch type float must be an enum or integer
        else => {}
    }
}

// An arm of one variant clause narrows the subject to that variant, also
// when the variant carries no payload; an arm of two clauses does not.
func narrowed_arms(c: Color) {
    switch c {
        Red => {
            let s: string = c;  // error@29: cannot convert from Color.Red to string
        },
        Green, Blue => {
            let t: string = c;  // error@29: cannot convert from Color to string
        },
    }
}
