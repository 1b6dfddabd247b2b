// Structs built field by field: every own field without a default value
// must be given, by name or by a spread value; fields are written from
// outside the struct, so a private field is refused even in its methods.

struct P {
    a: int;
    b: int = 2;
    private secret: int = 0;

    // Built as the struct `this` refers to, not through it.
    mut func reset() {
        this = {a: 0};
    }

    func again() P {
        return P{a: 1, secret: 2};  // error@24: private member 'secret' is not accessible from this scope
    }
}

struct Pair {
    a: int;
    b: int;
}

struct Other {
    a: int = 0;
    b: string = "";
}

func build(p: P, o: Other) {
    let full = P{a: 1, b: 3};
    let only_b = P{b: 3};  // error@18: missing field 'a' in construction of 'P'
    let none = Pair{};  // error@16: missing field 'a' in construction of 'Pair'  // error@16: missing field 'b' in construction of 'Pair'
    let from_spread = P{...p, b: 4};
    let from_other = Pair{...o};  // error@30: field 'b' has type string in Other but int in Pair
    let from_number = P{...5, a: 1};  // error@28: cannot spread non-struct type 'int'
    let wrong = P{a: "x"};  // error@22: cannot convert from string to int
    let unknown = P{a: 1, c: 2};  // error@27: member 'c' not found for type P
    let contextual: P = {a: 1};
    let short: P = {b: 1};  // error@20: missing field 'a' in construction of 'P'
}
