// revision: later
// What the later revision refuses in code the earlier one accepts; the
// same text is checked in the earlier revision beside it.

interface Shape {
    func area() int;
}

enum Figure {
    Circle(float),
    Rect { width: int; height: int; },
}

enum Tagged {
    Code(int);
    struct { tag: int; }
}

struct Holder {
    name: string;
}

let __hidden = 1;  // error@5: identifiers starting with '__' are reserved

func differences(shared: &Holder, shape: &Shape) {
    let braces = Figure.Circle{1.0};  // error@18: tuple enum variants must be constructed with call syntax
    let half = Figure.Rect{width: 1};  // error@16: missing field 'height' in construction of 'Figure.Rect'
    let moved = move shared.name;  // error@17: cannot move out of a non-owning reference
    let value = *shape;  // error@17: interface type 'Shape' cannot be used directly; use '&Shape' instead
    var x: ?int = null;
    x! = 3;
}
