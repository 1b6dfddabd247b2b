// A small Zel module: a generic struct, an enum with payloads and a switch.
import std.io as io

struct Point<T> {
    x: T
    y: T
}

enum Shape {
    Circle(float),
    Rect { w: float, h: float },
}

func area(s: &Shape) -> float {
    switch s {
        case Circle(r) => 3.14159 * r * r,
        case Rect { w, h } => w * h,
    }
}

export func main() -> int {
    let p = Point<int> { x: 1, y: 2 }
    var total = 0
    for i in 0..10 {
        total += i * p.x + 0x1F
    }
    io.println("total: {}", total)
    return 0
}
