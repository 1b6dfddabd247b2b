enum Edit { Insert(int, string), Delete(int, int), Move(int) }

// An arm's value ending with an operator, its operand still to be typed
// above the next arm: that arm is no operand, and the missing operand is
// the one fault. A comparison still to be completed is not held against
// the switch's type either.
func describe(edit: &Edit) string {
    return switch edit {
        Insert(at, text) => "insert " +
        Delete(start, stop) => start < stop ? "delete" : "nothing",  // error@9: unexpected 'Delete'
        Move(at) => "move",
    };
}

func compare(edit: &Edit) string {
    return switch edit {
        Insert(at, text) => text,
        Delete(start, stop) => start <
        Move(at) => "move",  // error@9: unexpected 'Move'
    };
}

// Written whole, a comparison whose right side failed is still a bool.
func undeclared_right(n: int) {
    let b = n < missing;  // error@17: undeclared identifier 'missing'
    let s: string = b;  // error@21: cannot convert from bool to string
}

// So above an arm of literal clauses; a value written on the lines below,
// deeper, is still the arm's.
func apply(op: byte, a: int, b: int) int {
    return switch op {
        '+' => a + b,
        '-' =>
        '*', 'x' => a * b,  // error@9: unexpected ''*''
        '/' =>
            a / b,
        else => 0,
    };
}

func sign(n: int) int {
    return switch n {
        0 =>
        -1, -2 => 1,  // error@9: unexpected '-'
        else => 2,
    };
}
