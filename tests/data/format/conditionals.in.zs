func cond(a: int, b: int) int {
    let m = if a > b { a } else { b };
    if a > b { first() } else { second() }
    if a > 0 {
        a = 1;
    } else if b > 0 {
        let t = if b > 1 { 1 } else { 2 };
    } else {
        b = 2;
    }
    let n = 1 + if a > b { a } else { b };
    if !ready { x() } else { y() }
    let k = switch a {
        1 => "one",
        2 => { "two" },
        else => "many"
    };
    if (a == 1) {
    }
    if let v = find(a) { use(v); }
    return if a > b { a } else { b };
}
func operand(c: bool) int {
    let v = if c { 1 } else { 2 } * 3;
    let w = 1 * if c { 1 } else { 2 } + 2;
    return v + w;
}
