// A pattern being typed above the next statement: that statement is not its
// value, and the names typed so far are bound, of no known type, so the
// lines below report nothing about them.
func f() int {
    var t = (1, 2);
    var (
    t.0 = 3;  // error@5: expected ')', got 't'
    let {a
    return t.0;  // error@5: expected '}', got 'return'
}

struct Point {
    x: int;
    y: int;
}

// The next line assigns on its own: it is neither a field nor the value.
func sum(points: &Array<Point>) int {
    var total = 0;
    for point in points {
        let {x, y
        total = total + x * y;  // error@9: expected '}', got 'total'
        let (first, second
        total += first - second;  // error@9: expected ')', got 'total'
    }
    return total;
}

func show(n: int) {}

// The pattern typed whole, its "=" still to come: the line below is not its
// value either, and the names are bound.
func pairs(point: Point) {
    let (left, right)
    show(left + right);  // error@5: expected '=', got 'show'
    let {x, y}
    show(x * y);  // error@5: expected '=', got 'show'
    let (a, b)
        = (1, 2);
    let s: string = a;  // error@21: cannot convert from int to string
}
