// Borrows stored in tuple elements, struct fields, destructured bindings,
// constructions and lambdas are tracked part by part; none of this is an
// error.

struct Inner {
    c: &int;
}

struct Outer {
    b: Inner;
    n: int;
}

struct Node {
    kids: Array<Node>;
}

func parts(x: &int, y: &int) &int {
    let pair = (x, y);
    let (first, second) = pair;
    let outer = Outer{b: Inner{c: x}, n: 1};
    let {b: {c}} = outer;
    let copy = Outer{n: 2, ...outer};
    let again = copy.b.c;
    var counter = 0;
    let bump = func() { counter += 1; };
    let tree = Node{kids: Array<Node>{}};
    return first;
}
