// Literals take the integer type they are expected to have, and must fit in
// it; a negative literal never becomes unsigned.

func fits() {
    let a: uint8 = 255;
    let b: int8 = 127;
    let c: int8 = 0xFF;
    let d: int64 = 9000000000;
    let e: rune = 'é';
    let f: byte = 'a';
}

func too_big() {
    let a: uint8 = 300;  // error@20: literal 300 does not fit in uint8
    let b: int8 = 128;  // error@19: literal 128 does not fit in int8
    let c: uint32 = -1;  // error@21: cannot convert negative literal to unsigned type uint32
    let d: int32 = -1;
}

func literal_return() uint16 {
    return 70000;  // error@12: literal 70000 does not fit in uint16
}

func literal_default(n: uint8 = 256) {}  // error@33: literal 256 does not fit in uint8

func optional_values() {
    let none: ?int = null;
    let some: ?int = 1;
    let raw: *int = null;
    let text: string = "zel";
    let wrong: int = "zel";  // error@22: cannot convert from string to int
}
