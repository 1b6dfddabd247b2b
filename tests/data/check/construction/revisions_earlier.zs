// revision: earlier
// Code the earlier revision accepts and the later one refuses (see the
// later fixture beside it, with the same text).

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

let __hidden = 1;

func differences(shared: &Holder, shape: &Shape) {
    let braces = Figure.Circle{1.0};
    let half = Figure.Rect{width: 1};
    let moved = move shared.name;
    let value = *shape;
    var x: ?int = null;
    x! = 3;
}
