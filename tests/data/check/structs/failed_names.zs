// A name that failed in a struct (an undeclared embed or interface, a field
// without a type) is reported once: the embed, the implement list and the
// constructor's check of its fields say nothing more.
struct S {
    ...Missing;  // error@8: undeclared identifier 'Missing'
    count;  // error@5: missing type declaration for variable 'count'
    impl Nope {}  // error@10: undeclared identifier 'Nope'

    func new() {}
}

// The members an undeclared embed would bring are unknown: using them says
// nothing more, on the struct or through a reference to it. A struct that
// lost no embed still reports a member it lacks.
struct Shape {
    ...Placement;  // error@8: undeclared identifier 'Placement'
    width: int;

    func right() int {
        return this.origin.x + this.width;
    }
}

struct Plain {
    width: int;
}

func edges(s: &Shape, p: Plain) int {
    return s.origin.y + s.height() + p.height;  // error@39: member 'height' not found for type Plain
}

// Likewise the operators and the iteration an interface that failed would
// bring (its name undeclared, or its import still being typed): a struct
// that implements what it names still reports an operator it lacks.
struct Amount {
    cents: int;

    impl Plus, Walkable {  // error@10: undeclared identifier 'Plus'  // error@16: undeclared identifier 'Walkable'
    }
}

func sums(a: Amount, b: Amount, p: Plain) int {
    let c = a + b;
    let less = a < b;
    for x in a {
    }
    let d = p + p;  // error@15: invalid operator '+' on type Plain
    return c.cents;
}

// An interface that failed may also be the one a throw, a conversion or the
// copy rule of a destructor asks for.
interface Named {
    func name() string;
}

struct Fault {
    code: int;

    impl Eror, Nmed {  // error@10: undeclared identifier 'Eror'  // error@16: undeclared identifier 'Nmed'
    }

    func delete() {}
}

func fail(f: &Fault) {
    let named: &Named = f;
    throw f;
}
