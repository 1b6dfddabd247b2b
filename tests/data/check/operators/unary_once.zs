// A fault is reported once: the value of a refused operator fits wherever it
// is used later, so its uses report nothing more.

func once(b: bool, p: *int) {
    let bad = -b;  // error@16: invalid operator '-' on type bool
    let again = bad;
    let sum = bad + 1;
    let moved = p + 1;  // error@19: pointer arithmetic requires unsafe block
    let used = moved;
}
