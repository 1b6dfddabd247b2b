// Raw pointers move by integers, and subtract to a distance, in unsafe
// blocks only; `??` needs an optional on its left.

func pointers(p: *int, q: *int, b: *byte, n: int) {
    let moved = p + 1;  // error@19: pointer arithmetic requires unsafe block
    let difference = p - q;  // error@24: pointer arithmetic requires unsafe block
    unsafe {
        let ahead: *int = p + n;
        let behind: *int = 2 + p;
        let distance: int64 = p - q;
        let mixed = p - b;  // error@23: pointer subtraction requires same element type, got *int and *byte
    }
}

func coalesce(a: ?int, b: ?int, n: int) {
    let value: int = a ?? 0;
    let still_optional: ?int = a ?? b;
    let plain = n ?? 1;  // error@19: left operand of ?? must be optional, got int
    let wrong = a ?? "zero";  // error@22: cannot convert from string to int
}
