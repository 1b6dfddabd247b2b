// A value deleted to be typed again: the ";" where it should be is the one
// message. What the parser could not read fits everywhere, and so does a
// variable it initialises without a written type: their uses say nothing
// more. A written type is kept.
const LIMIT: int64 = ;  // error@22: unexpected ';'
const STEP = ;  // error@14: unexpected ';'

func next(at: int64) int64 {
    let a = ;  // error@13: unexpected ';'
    var b: int64 = a + STEP;
    for let i = ; i < 3; i++ {  // error@17: unexpected ';'
        b = b + i;
    }
    let c: string = ;  // error@21: unexpected ';'
    let d: int64 = c;  // error@20~1: cannot convert from string to int64
    // An operand still to be typed: the operator says nothing more.
    let e = -;  // error@14: unexpected ';'
    let g = 1 + ;  // error@17: unexpected ';'
    let h: int64 = (;  // error@21: unexpected ';'
    return a + b + LIMIT + at + e + g + h;
}
