// A small Zel module: a generic struct, an enum with payloads and a switch.
import { println } from "std/io";

struct Point<T> {
    x: T;
    y: T;
}

enum Shape {
    Circle(float),
    Square(float),
}

func area(s: Shape) float {
    return switch s {
        Circle(r) => 3.14159 * r * r,
        Square(w) => w * w,
    };
}

export func main() int {
    let p = Point<int> { x: 1, y: 2 };
    var total = 0;
    for i in 0..10 {
        total += i * p.x + 0x1F;
    }
    println("total: {}", total);
    return 0;
}
