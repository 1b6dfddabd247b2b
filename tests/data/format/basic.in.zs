// leading comment
import "std/io" as io;
import {a, b as c} from "std/mem";

struct Point {
    x: int; // the x
    y: int;
    func len() int { return this.x + this.y; }
}

enum Color { Red, Green = 2, Blue }

func add(a: int, b: int) int {
    let p: Point = Point{x: a, y: b};
    var q = Point{1, 2};
    q = Point{3, 4};


    for var i = 0; i < 10; i++ { q.x += i; }
    let m = if a > b { a } else { b };
    return p.x + q.y + m;
}
func main() {
    let f = (x: int) => x * 2;
    let s = "a\tb";
    while (true) { break; }
}
