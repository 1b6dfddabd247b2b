// A variant with a payload struct is built like a struct: by name, through
// its enum, or by its bare name where the enum is expected; its payload
// fields may also be given by position.

enum Shape {
    Circle { radius: int; },
    Rect { width: int; height: int; },
    Empty,
}

func build() {
    let named = Shape.Circle{radius: 1};
    let bare: Shape = Circle{radius: 2};
    let through: Shape = Shape.Rect{width: 1, height: 2};
    let positional: Shape = Rect{3, 4};
    let too_few: Shape = Rect{3};  // error@26: wrong number of arguments for function call, expected 2, got 1
    let wrong: Shape = Circle{radius: "x"};  // error@39: cannot convert from string to int
}
