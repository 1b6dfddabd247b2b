// Generic calls: type arguments written, taken from the type the caller
// expects, or inferred from the arguments; each fault is reported once.

func id<T>(value: T) T {
    return value;
}

func none<T>() ?T {
    return null;
}

func pair<A, B>(a: A, b: B) B {
    return b;
}

func explicit() {
    let a: int = id<int>(1);
    let b = id<int, bool>(1);  // error@13: Wrong number of type parameters: expected 1, got 2
    let c = id<string>(1);  // error@24: cannot convert from int to string
    let d: string = id<int>(1);  // error@21: cannot convert from int to string
}

func from_arguments() {
    let a = id(true);
    let b: string = a;  // error@21: cannot convert from bool to string
    let c: string = pair(1, "two");
    let d: int = pair(1, "two");  // error@18: cannot convert from string to int
    let e = id(missing);  // error@16: undeclared identifier 'missing'
}

func from_expected_type() {
    let a: ?int = none();
    let b = none();  // error@13: Failed to infer type parameters for generic function call
    let c: string = id(true);  // error@24: cannot convert from bool to string
}

func apply<T>(value: T, f: func(x: T) T) T {
    return f(value);
}

func each<T>(items: &[T], f: func(item: T) void) {}

// A lambda that writes no parameter types takes them from the other
// arguments' type arguments.
func lambda_arguments(numbers: &[int]) {
    let a: int = apply(1, func(x: int) int {
        return x;
    });
    let b = apply(2, (x) => x);
    let c: string = b;  // error@21: cannot convert from int to string
    each(numbers, (item) => {});
    apply(3, func(x: string) string {  // error@5: Failed to infer type parameters for generic function call
        return x;
    });
}
