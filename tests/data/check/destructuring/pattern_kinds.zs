// revision: earlier
// A pattern's variables are `var` or `let` as the pattern is.

func kinds() {
    let t = (1, 2);
    var (m, n) = t;
    m = 3;
    let (p, q) = t;
    p = 3;  // error@7: assignment to const value 'p'
}
