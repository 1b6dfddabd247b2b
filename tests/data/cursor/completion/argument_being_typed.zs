// A member access typed as an argument of a call not closed yet, with the
// statements after it still in place: the members of the operand's type.
struct Point {
    x: int;
    y: int;

    func scaled(k: int) Point {
        return Point{x: this.x * k, y: this.y * k};
    }

    // `this` in an argument list not complete yet (no type of its own).
    func gap(q: Point) int {
        return distance(this.$3
    }
}

func distance(a: int, b: int) int {
    return a - b;
}

func measure(p: Point) int {
    let d = distance(p.x, p.$1
    let e = distance(p.$2x, 2);
    return d + e;
}

//= 1: {"items": ["x", "y", "scaled", "gap"]}
//= 2: {"has": ["x", "y"]}
//= 3: {"items": ["x", "y", "scaled", "gap"]}
