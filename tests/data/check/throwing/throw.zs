// `throw` takes a reference to a struct that implements Error.

struct NotFound {
    name: string;

    impl Error {
        func message() string {
            return this.name;
        }
    }
}

struct Plain {
    n: int;
}

func throws(e: &NotFound, p: Plain, n: int) {
    throw e;
    throw 42;  // error@11: throw expression must be a reference type
    throw &p;  // error@11: throw expression type 'Plain' must implement the Error interface
    throw &n;  // error@11: throw expression type '&int' must implement the Error interface
}

func rethrow(e: &Error) {
    throw e;
}
