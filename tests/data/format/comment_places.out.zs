let a = 1;
// after a

/* leading */ let c = 3;

func f(n: bool, m: ?int) int {
    let x = 1;
    /* leading */ let y = 2;
    if n {
        // why
        g()
    }
    if let v = m {
        // why
        v
    }
    if n => g()
    return if n {
        // one
        1
    } else => 2;
}
