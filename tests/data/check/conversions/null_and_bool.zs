// `null` fits raw pointers and optionals only; integers, pointers and
// optionals all convert to bool.

func nulls(p: *int = null, o: ?int = null, r: &int = null) {}  // error@54: cannot convert from null to &int

func truths(i: int64, b: byte, r: rune, p: *int, o: ?int, s: string) {
    let from_int: bool = i;
    let from_byte: bool = b;
    let from_rune: bool = r;
    let from_pointer: bool = p;
    let from_optional: bool = o;
    let from_string: bool = s;  // error@29: cannot convert from string to bool
    let to_int: int = true;
}
