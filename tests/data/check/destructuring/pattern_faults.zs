// A pattern that cannot be bound reports once and binds nothing; its names
// then fit everything. A missing member skips only its own element.

struct Point {
    x: int;
    y: int;
}

struct Line {
    start: Point;
    finish: Point;
    label: string;
}

func faults(l: Line, pt: Point) {
    let {x: mx, missing, y: my} = pt;  // error@17: member 'missing' not found for type Point
    let smy: string = my;  // error@23: cannot convert from int to string
    let unbound: bool = missing;
    let {finish: (tx, ty2)} = l;  // error@18: cannot tuple-destructure non-tuple type 'Point'
    let {finish: [ax]} = l;  // error@18: cannot destructure non-indexable type 'Point'
    let {value} = 5;  // error@9: cannot destructure non-struct type 'int'
    let [n] = 5;  // error@9: cannot destructure non-indexable type 'int'
    let also_unbound: bool = tx;
}
