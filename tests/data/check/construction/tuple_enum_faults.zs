// revision: later
// Call syntax and braces each belong to one form of variant: a tuple
// variant written with braces, and anything but a tuple variant written
// with call syntax, is refused once, at the construction. So is a tuple
// variant of an enum whose base struct has a field without default.

enum Shape {
    Circle(float),
    Rect { width: int; height: int; },
    Empty,
}

enum Tagged {
    Code(int);
    struct { tag: int; }
}

func faults() {
    let braces = Shape.Circle{1.0};  // error@18: tuple enum variants must be constructed with call syntax
    let struct_form = Shape.Rect(1, 2);  // error@28: tuple enum construction requires a tuple enum variant
    let unit = Shape.Empty();  // error@21: tuple enum construction requires a tuple enum variant
    let based = Tagged.Code(5);  // error@23: tuple enum variant cannot be constructed with call syntax because base field 'tag' has no default value
    let braced_based = Tagged.Code{5};  // error@24: tuple enum variants must be constructed with call syntax
    let untyped: Shape = braces;
}
