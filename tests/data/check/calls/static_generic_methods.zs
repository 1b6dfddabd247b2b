// A static method of a generic struct called through the struct's name
// takes the struct's type arguments from the call's arguments, or from the
// type the caller expects.

struct Box<T> {
    value: T;

    static func pick(first: T, second: T) T {
        return first;
    }

    static func nothing() ?T {
        return null;
    }
}

func make() {
    let a: int = Box.pick(1, 2);
    // The expected type binds T first; both arguments are then checked.
    let b: string = Box.pick(1, 2);  // error@30: cannot convert from int to string // error@33: cannot convert from int to string
    let c = Box.pick(1, "two");  // error@16: Failed to infer type parameters for generic function call
    let d: ?int = Box.nothing();
    let e = Box.nothing();  // error@16: Failed to infer type parameters for generic function call
}
