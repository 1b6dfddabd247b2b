// What can be called: functions, and functions and lambdas held as values.
// A callee that is no function is reported at the callee; one whose type is
// unknown after an earlier error adds nothing.

func twice(n: int) int {
    return n;
}

func make_adder() func(n: int) int {
    return twice;
}

func values() {
    let f = twice;
    let a: int = f(1);
    f("one");  // error@7: cannot convert from string to int
    let lambda = func(n: int) int {
        return n;
    };
    let b: int = lambda(2);
    lambda("two");  // error@12: cannot convert from string to int
    let made: int = make_adder()(3);
}

func not_callable() {
    let n = 1;
    n();  // error@5: cannot call non-function value
    let text: string = "s";
    text(1, 2);  // error@5: cannot call non-function value
    q();  // error@5: undeclared identifier 'q'
    let unknown = missing;  // error@19: undeclared identifier 'missing'
    unknown();
    unknown(1)(2);
}

func results() {
    let n: int = twice(1);
    let wrong: string = twice(1);  // error@25: cannot convert from int to string
}
