// Integer, rune and float conversions where a value meets the type it must
// have: initialisers, returns and parameter defaults.

let wide_default: int64 = 1;

func widen(small: int32) int64 {
    let wide: int64 = small;
    return small;
}

func narrow(wide: int64) int32 {
    let small: int32 = wide;  // error@24: conversion from int64 to int32 requires an explicit cast
    return wide;  // error@12: conversion from int64 to int32 requires an explicit cast
}

// Signedness alone never needs a cast: the width decides.
func same_width(signed: int32, unsigned: uint32) {
    let a: uint32 = signed;
    let b: int32 = unsigned;
}

func runes(r: rune, b: byte, i: int, big: int64) {
    let from_byte: rune = b;
    let from_int: rune = i;
    let from_big: rune = big;  // error@26: conversion from int64 to rune requires an explicit cast
    let to_byte: byte = r;  // error@25: conversion from rune to byte requires an explicit cast
    let to_int8: int8 = r;  // error@25: cannot convert from rune to int8
}

func floats(f: float, d: float64, i: int64) {
    let up: float64 = f;
    let down: float = d;  // error@23: conversion from float64 to float requires an explicit cast
    let from_int: float = i;
    let truth: bool = i;
}

func with_default(n: int32 = wide_default) {}  // error@30: conversion from int64 to int32 requires an explicit cast
