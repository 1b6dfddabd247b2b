// A module imported by the import fixtures beside it: a few exports of each
// kind (typedefs are always exported), checked clean on its own too.

export interface Shape {
    func area() int;
}

export struct Square {
    side: int;

    impl Shape {
        func area() int {
            return this.side * this.side;
        }
    }
}

typedef Meters = int;

typedef Both<T> = Tuple<T, T>;

export func area_of(shape: &Shape) int {
    return shape.area();
}

export func area_twice(shape: &Shape) int {
    return shape.area() * 2;
}
