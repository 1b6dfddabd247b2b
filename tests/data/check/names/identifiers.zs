// Names: undeclared names are reported once, whatever uses them next.

func reads() int {
    return y;  // error@12: undeclared identifier 'y'
}

func uses_unknown() {
    let a: int = missing;  // error@18: undeclared identifier 'missing'
    let b = also_missing;  // error@13: undeclared identifier 'also_missing'
    let c: int8 = b;
}

func outside() {
    let me = this;  // error@14: 'this' keyword can only be used in a method scope
    let kind: This = undefined;  // error@15: 'this' keyword can only be used in a method scope
}

let unset: int;  // error@5: variable 'unset' used before initialized
let reader = unset;

func uses_later() int {
    return defined_below;
}

let defined_below = 2;
