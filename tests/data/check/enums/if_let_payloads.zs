// `if let` over an enum value binds the payload of the variant it names in
// the then-block.

enum Shape {
    Circle(float),
    Rect { width: int; height: int; },
    Empty,
}

func takes_int(n: int) {}

func widths(s: Shape) int {
    if let Shape.Rect{width, height: h} = s {
        takes_int(h);
        return width;
    }
    if let Shape.Rect{width} = s {
        let text: string = width;  // error@28: cannot convert from int to string
    }
    return 0;
}

func circles(s: &Shape) float {
    if let Shape.Circle(r) = s {
        return r;
    }
    if let Shape.Circle(r) = s {
        takes_int(r);  // error@19: conversion from float to int requires an explicit cast
    }
    return 0.0;
}
