// A construct typed as an argument of a call, neither closed yet, the next
// statement right behind: the fields still to be given.
struct Point {
    x: int;
    y: int;
}

func keep(p: Point) {}

func build() {
    keep(Point{x: 1, $1
    let done = true;
}

//= 1: {"items": ["y"]}
