// Casts: explicit conversions between number kinds, raw pointer casts in
// unsafe blocks only, and `sizeof` as a 32-bit unsigned integer.

func casts(i: int, f: float, b: byte, s: string, p: *int, r: &int) {
    let widened: int64 = i as int64;
    let narrowed: uint8 = i as uint8;
    let truncated: int = f as int;
    let from_byte: rune = b as rune;
    let text = s as int;  // error@16: cannot convert from string to int
    let bits = p as int;  // error@18: pointer cast requires unsafe block
    let pointer = r as *int;  // error@21: pointer cast requires unsafe block
    unsafe {
        let address = r as *int;
        let bytes = p as *byte;
    }
}

func sizes(n: int) {
    let of_type: uint32 = sizeof int;
    let of_value: uint32 = sizeof n;
    let checked: string = sizeof float;  // error@27: cannot convert from uint32 to string
}
