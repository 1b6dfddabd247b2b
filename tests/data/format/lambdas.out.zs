func lambdas() {
    let g = func () {
        return Point{
            x: 1,
            y: 2,
            z: 3
        };
    };
    let h = (a: int) Point => ({x: a, y: 2});
    let k = func [a, b] (x: int) int {
        return x + a;
    };
    let j = func () {
        work();
    };
    let p = (x: int) => x > 0 ? 1 : 2;
}

func pick(c: bool) Point {
    if c {
        return {x: 1, y: 2};
    }
    return {x: 3, y: 4};
}

export extern "C" {
    func abs(x: int) int;
}
