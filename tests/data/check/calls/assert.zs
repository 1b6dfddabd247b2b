// After `assert(x != null)` the rest of the block uses `x` as non-null.

func needs(value: int) {}

func narrowed(x: ?int, y: ?int) {
    needs(x);  // error@11: cannot convert from ?int to int
    assert(x != null);
    needs(x);
    let plain: int = x;
    assert(x != null && y != null, "both");
    needs(y);
}

func not_narrowed(x: ?int) {
    assert(x == null);
    needs(x);  // error@11: cannot convert from ?int to int
}
