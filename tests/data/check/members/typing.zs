// A member access while it is typed: a dot with no name after it is left
// to the parser's message; the checker adds nothing.

struct Point {
    x: int;
}

func edit(p: &Point) {
    let half = p.;  // error@18: expected an identifier, got ';'
}
