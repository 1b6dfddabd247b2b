// A member access typed as an argument: the call's signature stays in view,
// in a call that is closed and in one that is not yet.
struct Point {
    x: int;
    y: int;
}

func distance(a: int, b: int) int {
    return a - b;
}

func measure(p: Point, q: Point) int {
    let d = distance(p.$1x, q.y);
    let e = distance(p.x, q.$2
    return d;
}

//= 1: {"label": "distance(a: int, b: int) int", "activeParameter": 0}
//= 2: {"label": "distance(a: int, b: int) int", "activeParameter": 1}
