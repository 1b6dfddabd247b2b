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

// A field whose type is being typed (`retries: i` on the way to
// `retries: int = 0`) is said there; constructions that leave it out say
// nothing.
struct Request {
    path: string;
    retries: i  // error@14: undeclared identifier 'i'
}  // error@1: expected ';', got '}'

struct Echo {
    calls: Cou;  // error@12: undeclared identifier 'Cou'
    name: string;
}

// A new field typed without its ";" yet (its default may still come), above
// the next field: constructions do not want it. With its ";" they do.
struct Money {
    count: int
    cents: int;  // error@5: expected ';', got 'cents'
}

struct Price {
    count: int;
    cents: int;
}

func requests() {
    let r = Request{path: "/"};
    let e = Echo{};  // error@13: missing field 'name' in construction of 'Echo'
    let m = Money{cents: 1};
    let p = Price{cents: 1};  // error@13: missing field 'count' in construction of 'Price'
}
