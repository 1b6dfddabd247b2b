// The right operand of `&&` sees the left operand's null test, and that of
// `||` its negation.

func narrowed(a: ?int) bool {
    let positive = a != null && a + 1 > 0;
    let empty = a == null || a + 1 < 0;
    let unchecked = a + 1;  // error@23: invalid operator '+' on type ?int
    return positive;
}
