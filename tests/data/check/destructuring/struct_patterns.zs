// Struct patterns bind members by name, renamed, by reference, or through a
// nested pattern.

struct Point {
    x: int;
    y: int;
}

struct Line {
    start: Point;
    finish: Point;
    label: string;
}

func origin() Point {
    return origin();
}

func structs(l: Line, pt: Point) {
    let {x, y: py} = pt;
    let sx: string = x;  // error@22: cannot convert from int to string
    let spy: string = py;  // error@23: cannot convert from int to string
    let {&label} = l;
    let il: int = label;  // error@19: cannot convert from &string to int
    let {start: {x: fx, y: fy}, finish: {y: ty}} = l;
    let sfx: string = fx;  // error@23: cannot convert from int to string
    let sty: string = ty;  // error@23: cannot convert from int to string
    let {x: ox} = origin();
    let sox: string = ox;  // error@23: cannot convert from int to string
}

func optional_points(maybe: ?Point) {
    if let {x, y: my} = maybe {
        let sx: string = x;  // error@26: cannot convert from int to string
        let smy: string = my;  // error@27: cannot convert from int to string
    }
}
