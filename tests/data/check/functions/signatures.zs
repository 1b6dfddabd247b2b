// Function signatures: results of async functions, variadic parameters,
// parameter types.

async func fetch_count() int {  // error@12: async function must return Promise<T>
    return 1;
}

async func fetch_later() Promise<int> {}

func tail(...xs: int, last: int) {}  // error@14: cannot use ... with non-final parameter 'xs'
func rest(first: int, ...xs: int) {}

func untyped(x) {}  // error@14: missing type annotation for parameter 'x'

func defaults(a: int, b: ?int, c: ?int) {}
