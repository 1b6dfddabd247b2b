// Payload patterns of switch arms: the names they bind take the types of
// the variant's payload fields, and an arm with one variant clause sees the
// subject as that variant.

enum Shape {
    Circle(float),
    Rect { width: int; height: int; },
    Empty,
}

func takes_int(n: int) {}
func takes_float(x: float) {}

func area(s: Shape) float {
    return switch s {
        Circle(r) => 3.14 * r * r,
        Rect{width, height} => 0.0,
        Empty => 0.0,
    };
}

func bound_types(s: &Shape) {
    switch s {
        Circle(r) => {
            takes_float(r);
            takes_int(r);  // error@23: conversion from float to int requires an explicit cast
        },
        Rect{width: w, height} => {
            takes_int(w);
            takes_int(height);
            let text: string = height;  // error@32: cannot convert from int to string
        },
        else => {}
    }
}

struct Point {
    x: int;
}

func make() Shape {
    return Shape.Empty;
}

func misplaced(n: int, s: Shape) {
    switch n {
        // No variant of an integer gives the name a meaning.
        Circle(r) => {},  // error@9: undeclared identifier 'Circle' // error@15: switch destructuring requires an enum switch expression
        else => {}
    }
    switch make() {
        Circle(r) => {},  // error@15: switch destructuring requires an identifier or field access
        else => {}
    }
}
