func lambdas() {
    let g = () => Point{x: 1, y: 2, z: 3};
    let h = (a: int) Point => Point{x: a, y: 2};
    let k = func [a, b](x: int) int { return x + a; };
    let j = () => { work(); };
    let p = (x: int) => if x > 0 { 1 } else { 2 };
}
func pick(c: bool) Point {
    if c {
        return Point{x: 1, y: 2};
    }
    return Point{x: 3, y: 4};
}
export extern "C" {
    func abs(x: int) int;
}
