// revision: later
// A tuple variant is built with call syntax: through its enum, by its bare
// name where the enum is expected, with as many values as it has payload
// types. Braces are for struct variants; an enum whose base struct has a
// field without default cannot build its tuple variants that way.

enum Shape {
    Circle(float),
    Pair(int, int),
    Rect { width: int; height: int; },
    Empty,
}

enum Lower {
    dot(int),
}

enum Tagged {
    Code(int);
    struct { tag: int; }
}

enum Defaulted {
    Code(int);
    struct { tag: int = 0; }
}

struct Point {
    x: int;
}

func build() {
    let named = Shape.Circle(1.0);
    let bare: Shape = Circle(2.0);
    let pair: Shape = Shape.Pair(1, 2);
    let lower = Lower.dot(3);
    let nested: Shape = Pair(Point{x: 1}.x, 2);
    let defaulted = Defaulted.Code(4);
    let rect = Shape.Rect{width: 1, height: 2};
    let copied = Shape.Rect{...rect};
    let too_few: Shape = Pair(1);  // error@26: wrong number of arguments for function call, expected 2, got 1
    let none = Shape.Pair();  // error@21: missing field '0' in construction of 'Shape.Pair' // error@21: missing field '1' in construction of 'Shape.Pair'
    let wrong: Shape = Circle("x");  // error@31: cannot convert from string to float
    let half = Shape.Rect{width: 1};  // error@16: missing field 'height' in construction of 'Shape.Rect'
}
