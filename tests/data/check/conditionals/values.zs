// The type of an if expression and of a ternary: the common type of two
// value branches, void for two void branches, none without an else part.
// The condition converts to bool.

func nothing() {}

func typed(c: bool, s: string) {
    let a: int = if c { 1 } else { 2 };
    let b: int = c ? 3 : 4;
    let chained: int = if c { 1 } else if b > 3 { 2 } else { 3 };
    let optional: ?int = c ? 5 : null;
    let text: string = c ? s : "none";
    let wrong: string = c ? 1 : 2;  // error@27: cannot convert from int to string
    let mixed = c ? 1 : "a";  // error@25: cannot convert from string to int
    if c { 1 } else { nothing() };  // error@5: if expression branches must both produce values or both be void, got 'int' and 'void'
    if c { nothing() } else { nothing() };
}

struct Point {
    x: int;
}

func conditions(i: int, o: ?int, s: string, p: Point) {
    if i {
        nothing();
    }
    if o {
        nothing();
    }
    if s {  // error@8: cannot convert from string to bool
        nothing();
    } else if p {  // error@15: cannot convert from Point to bool
        nothing();
    }
    let t = s ? 1 : 2;  // error@13: cannot convert from string to bool
}
