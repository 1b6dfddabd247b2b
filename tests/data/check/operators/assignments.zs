// revision: earlier
// Assignments write places: a `let` refuses them, and only a name, a member,
// an element or a dereference can be written.

func target() int {
    return 1;
}

func assign(p: *int) {
    let fixed = 1;
    fixed = 2;  // error@11: assignment to const value 'fixed'
    fixed += 1;  // error@11: assignment to const value 'fixed'
    var count = 0;
    count = 3;
    count += 4;
    count + 1 = 2;  // error@15: cannot assign to this expression: it does not name a variable, field or element
    target() = 1;  // error@14: cannot assign to this expression: it does not name a variable, field or element
    1 = count;  // error@7: cannot assign to this expression: it does not name a variable, field or element
    let through = p;
    unsafe {
        *through = 5;
    }
    var flag = true;
    flag += true;  // error@10: invalid operator '+' on type bool
    count = "text";  // error@13: cannot convert from string to int
}

func compound_pointer(p: *int) {
    var q = p;
    unsafe {
        q += 1;  // error@11: invalid operator '+' on type *int  // error@14: conversion from int to *int requires an explicit cast
    }
}
