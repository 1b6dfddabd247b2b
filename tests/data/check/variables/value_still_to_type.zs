// A value deleted to be typed again: the ";" where it should be is the one
// message. A variable without a written type then fits everywhere, so its
// uses say nothing more; one with a written type keeps it.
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
    return a + b + LIMIT + at;
}
