enum Shape {
    Circle(float),
    Pair(int, int),
    Empty
}

func build() {
    let a = Shape.Circle(1.0);
    let b: Shape = Pair(1, 2);
    let c = Shape.Pair(1, 2);
    let d = Shape.Circle();
    let e = make(Shape.Circle(2.0), Pair(3, 4));
}
