// leading comment
import "std/io" as io;
import {a, b as c} from "std/mem";

struct Point {
    x: int; // the x
    y: int;

    func len() int {
        return this.x + this.y;
    }
}

enum Color {
    Red,
    Green = 2,
    Blue
}

func add(a: int, b: int) int {
    let p = Point{x: a, y: b};
    var q = Point{1, 2};
    q = {3, 4};

    for i in 0..10 {
        q.x += i;
    }
    let m = a > b ? a : b;
    return p.x + q.y + m;
}

func main() {
    let f = (x: int) => x * 2;
    let s = "a\tb";
    while true {
        break;
    }
}
