// A call or construct left open above the next statement: the list ends
// before a statement keyword, or at the `;` ending the line an expression
// statement is on, so the signature is the one being typed and the argument
// after the comma is active.
struct Point {
    x: int;
    y: int;

    func new(x: int, y: int) {
        this.x = x;
        this.y = y;
    }
}

func distance(a: int, b: int) int {
    return a - b;
}

func log(value: int) {}

func apply(value: int, f: func(x: int) int) int {
    return f(value);
}

// A lambda being typed as an argument is that argument, before and after
// its parameters.
func lambdas() {
    let a = apply(1, func($4
    let b = apply(2, func(x: int$5
    return;
}

// Its parameters typed before the "=>" (the editor closed the parenthesis).
func arrows() {
    let c = apply(3, (x: int$6));
    let d = apply(4, (x: int, y$7));
}

// (Last: the construct's "{" has no "}" of its own and takes the rest.)
func measure(p: Point) {
    distance($1
    log(p.x);
    distance(p.x, $2
    log(p.y);
    let q = Point{1, $3
    log(2);
    log(3);
}

//= 1: {"label": "distance(a: int, b: int) int", "activeParameter": 0}
//= 2: {"label": "distance(a: int, b: int) int", "activeParameter": 1}
//= 3: {"label": "Point{x: int, y: int}", "activeParameter": 1}
//= 4: {"label": "apply(value: int, f: Lambda<func(int) int>) int", "activeParameter": 1}
//= 5: {"label": "apply(value: int, f: Lambda<func(int) int>) int", "activeParameter": 1}
//= 6: {"label": "apply(value: int, f: Lambda<func(int) int>) int", "activeParameter": 1}
//= 7: {"label": "apply(value: int, f: Lambda<func(int) int>) int", "activeParameter": 1}
