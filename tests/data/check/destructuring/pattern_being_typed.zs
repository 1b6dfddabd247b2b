// A pattern being typed above the next statement: that statement is not its
// value, and the names it will bind are not bound yet.
func f() int {
    var t = (1, 2);
    var (
    t.0 = 3;  // error@5: expected ')', got 't'
    let {a
    return t.0;  // error@5: expected '}', got 'return'
}
