// Comparisons: optionals are only tested against null, references never are,
// and ordering raw pointers needs an unsafe block.

func compare(a: ?int, b: ?int, r: &int, p: *int, q: *int, n: int) {
    let null_check: bool = a == null;
    let reversed: bool = null != b;
    let both = a == b;  // error@18: cannot compare optional values directly — only null checks are allowed (e.g. x == null)
    let dangling = r == null;  // error@22: references cannot be compared to null
    let same: bool = p == q;
    let pointer_null: bool = p != null;
    let before = p < q;  // error@20: pointer comparison requires unsafe block
    unsafe {
        let ordered: bool = p <= q;
    }
    let numbers: bool = n >= 2;
    let flags: bool = true == false;
    let text: bool = "a" < "b";
    let logic: bool = n > 1 && n < 4 || !(n == 2);
    let not_bool = n && "yes";  // error@25: cannot convert from string to bool
}
