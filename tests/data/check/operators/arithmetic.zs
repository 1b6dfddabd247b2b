// Arithmetic and bitwise operators: the operands promote to a common type,
// which the operator must apply to.

func promote(a: int32, b: uint32, c: int64, r: rune, f: float, d: float64, y: byte) {
    let unsigned_right: string = a + b;  // error@36: cannot convert from uint32 to string
    let unsigned_left: string = b * a;  // error@35: cannot convert from uint32 to string
    let wider: string = c - a;  // error@27: cannot convert from int64 to string
    let runes: string = y + r;  // error@27: cannot convert from rune to string
    let floats: string = a * f;  // error@28: cannot convert from float to string
    let wide_float: string = f + d;  // error@32: cannot convert from float64 to string
    let bits: string = a << 2;  // error@26: cannot convert from int32 to string
    let bad = true + false;  // error@20: invalid operator '+' on type bool
    let bad_shift = f >> 1;  // error@23: invalid operator '>>' on type float
}
