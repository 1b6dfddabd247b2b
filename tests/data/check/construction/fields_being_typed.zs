// A construction still being typed above the "}" of the block it stands in
// (its own "}" and the fields after the one being typed still to come):
// that "}" stays the block's, the statements after it are read, and the
// fields not written yet are not reported missing. A whole construction
// still reports them.

struct Point {
    x: int;
    y: int;
}

func take(p: Point) {}

func typing(n: int) int {
    if n > 0 {
        take(Point{x: 1, y
    }  // error@5: expected '}', got '}'
    if n > 1 {
        let p = Point{x: n, y: n
    }  // error@5: expected '}', got '}'
    take(Point{x: n});  // error@10: missing field 'y' in construction of 'Point'
    return m;  // error@12: undeclared identifier 'm'
}
