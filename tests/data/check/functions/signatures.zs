// Function signatures: results of async functions, variadic parameters,
// parameter types.

async func fetch_count() int {  // error@12: async function must return Promise<T>
    return 1;
}

async func fetch_later() Promise<int> {}

func tail(...xs: int, last: int) {}  // error@14: cannot use ... with non-final parameter 'xs'
func rest(first: int, ...xs: int) {}

func untyped(x) {}  // error@14: missing type annotation for parameter 'x'

// The missing type is the one fault: the parameter's uses, the calls that
// pass it a value and a lambda's parameter likewise say nothing more.
func untyped_used(x) int {  // error@19: missing type annotation for parameter 'x'
    let y: int = x;
    let f = func(z) int { return z + y; };  // error@18: missing type annotation for parameter 'z'
    let s: string = f(2);  // error@21: cannot convert from int to string
    return x + untyped_used(5);
}

func defaults(a: int, b: ?int, c: ?int) {}
