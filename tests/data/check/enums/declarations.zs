// Enum declarations: discriminator types, written values and the messages
// of a declaration. An enum whose declaration was rejected still names its
// variants, so its uses report nothing more.

enum Small: uint8 { A, B }

enum Tagged: int64 as tag { A = 1 << 40, B }

enum Named: string { One, Two }  // error@6: enum discriminator must be integer type

enum Unresolved: Missing { One, Two }  // error@18: undeclared identifier 'Missing'

enum Written {
    Counted,
    Text = "five",  // error@12: cannot convert from string to int
}

func uses_of_rejected(n: Named, u: Unresolved) int {
    let one = Named.One;
    let two = Unresolved.Two;
    return switch n {
        One => 1,
        Two => 2,
    };
}

func discriminators(s: Small, count: int, wide: int64) {
    // Values compare by the discriminator type, which a written value of
    // another integer type does not meet without a cast.
    switch s {
        count => {},  // error@9: conversion from int to uint8 requires an explicit cast
        else => {}
    }
    switch Written.Counted {
        wide => {},  // error@9: conversion from int64 to uint32 requires an explicit cast
        else => {}
    }
}
