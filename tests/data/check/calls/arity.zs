// Argument counts: a defaulted parameter makes a range, a variadic span takes
// any number of further arguments, and the arguments of a call whose count is
// wrong are not checked at all.

func one_or_two(a: int, b: int = 2) int {
    return a;
}

func two(a: int, b: int) {}

func sum(first: int, ...rest: int) {}

func counts() {
    one_or_two();  // error@5: wrong number of arguments: expected 1 to 2, got 0
    one_or_two(1);
    one_or_two(1, 2);
    two(1, 2, 3);  // error@5: wrong number of arguments for function call, expected 2, got 3
    two(missing, 1, 2);  // error@5: wrong number of arguments for function call, expected 2, got 3
    two(1, "b");  // error@12: cannot convert from string to int
}

func variadic() {
    sum();  // error@5: wrong number of arguments for function call, expected 1, got 0
    sum(1);
    sum(1, 2, 3);
    sum(1, 2, "three");  // error@15: cannot convert from string to int
}
