// A value whose type failed is reported once where it failed: an `if let`
// pattern read from it binds names of no known type, which add nothing.

struct Point {
    x: int;
    y: int;
}

func optional_points() {
    if let {x, y: my} = maybe_point {  // error@25: undeclared identifier 'maybe_point'
        let sx: string = x;
        let smy: string = my;
    }
}
