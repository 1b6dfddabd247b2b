// Tuple patterns bind the elements by position; a rest element takes the
// remaining ones as a tuple.

func tuples() {
    let t = (1, "one");
    let (a, b) = t;
    let sa: string = a;  // error@22: cannot convert from int to string
    let ib: int = b;  // error@19: cannot convert from string to int
    let (&ra, ...r) = t;
    let ira: int = ra;  // error@20: cannot convert from &int to int
    let ir: int = r;  // error@19: cannot convert from Tuple<string> to int
    let (c, d, ...none) = t;
    let inone: int = none;  // error@22: cannot convert from Tuple<> to int
    let (w, z) = (true, 2);
    let sw: string = w;  // error@22: cannot convert from bool to string
}

func counts() {
    let t = (1, "one");
    let (e, f, g) = t;  // error@9: too many bindings in tuple destructure: expected at most 2, got 3
    let (h, i, j, ...k) = t;  // error@9: too many bindings in tuple destructure: expected at most 2, got 3
    let (one) = t;
    let unbound: bool = e;
    let (u, v) = 5;  // error@9: cannot tuple-destructure non-tuple type 'int'
    let (m, n) = missing;  // error@18: undeclared identifier 'missing'
    let also_unbound: bool = m;
}
