// A construction without a written type builds the type its context
// expects: a struct, an optional's value, the unit value.

struct P {
    a: int;
}

func unit_value() Unit {
    return {};
}

func build() {
    let p: P = {a: 1};
    let maybe: ?int = {5};
    let two: ?int = {5, 6};  // error@21: wrong number of arguments for function call, expected 1, got 2
    let number: int = {1};  // error@23: wrong number of arguments for function call, expected 0, got 1
    let nothing = {};  // error@19: cannot infer type for construct expression
    let pointer: *P = {a: 1};  // error@23: cannot infer type for construct expression
    let points: [2]P = [{a: 1}, {a: "x"}];  // error@37: cannot convert from string to int
}
