// `try` on a call or a block hands a failure to its catch block, whose
// variable sees the error as `&T`, or gives `Result<T, Shared<Error>>`.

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

func lookup() int {
    return 1;
}

func nothing() {}

func results() {
    let r: int = try lookup();  // error@18: cannot convert from Result<int,Shared<Error>> to int
    let u: int = try nothing();  // error@18: cannot convert from Result<Unit,Shared<Error>> to int
    let b: int = try { lookup() };  // error@18: cannot convert from Result<int,Shared<Error>> to int
    let x = 1;
    let s = try x;  // error@17: try must be used with a function call expression
}

func catches() int {
    let v: int = try lookup() catch NotFound as e {
        let name: int = e;  // error@25: cannot convert from &NotFound to int
        return 0;
    };
    let w = try lookup() catch {
        return 1;
    };
    let z = try lookup() catch int as bad {  // error@32: catch type 'int' must implement the Error interface
        let ok: bool = bad;
        return 2;
    };
    let q = try lookup() catch Plain as p {  // error@32: catch type 'Plain' must implement the Error interface
        let ip: int = p;  // error@23: cannot convert from &Plain to int
        return 3;
    };
    return v + w;
}
