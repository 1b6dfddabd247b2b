// `break` and `continue` belong to a loop of their own function; a function
// that never returns has no `return`; conditions are bools; a value that
// cannot be iterated stops the loop's check before its body.

func outside_loops(c: bool) {
    break;  // error@5: break statement not within a loop
    continue;  // error@5: continue statement not within a loop
    while c {
        break;
        if c {
            continue;
        }
        let inner = func() {
            break;  // error@13: break statement not within a loop
        };
    }
    for {
        break;
    }
}

func fail() never {
    return;  // error@5: cannot return from a function with return type 'never'
}

func conditions(name: string) {
    for var i = 0; name; i++ {  // error@20: cannot convert from string to bool
    }
}

func not_iterable(n: int) {
    for x in n {  // error@5: for expression must be an iterable, got int
        let small: uint8 = 300;
    }
    for x, i in 42 {  // error@5: for expression must be an iterable, got int
        let unused: uint8 = 300;
    }
}

func counting_hint(limit: uint8) {
    for var i = 0; i < limit; i++ {
        let small: uint8 = i;
    }
    for var j = 0; limit > j; j++ {
        let small: uint8 = j;  // error@28: conversion from int to uint8 requires an explicit cast
    }
}
