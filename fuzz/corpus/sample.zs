# Geometry helpers used by the renderer.
import "std/io" as io;
import { Vec2, Rect } from "./shapes";

// A 2D point with lifetime-bound views.
struct Point {
    x: f64,
    y: f64,
}

enum Color { Red, Green = 0x10, Blue = 0b11, Alpha = 017 }

/* Distance between two points.
   Uses the usual formula. */
func dist(a: &Point, b: &Point) f64 {
    let dx = a.x - b.x;
    let dy = a.y - b.y;
    return sqrt(dx * dx + dy * dy);
}

func scale<'a>(p: &'a mut Point, k: f64) {
    p.x *= k; p.y *= k;
}

func main() int {
    var pts: [Point; 3] = [Point { x: 1.5, y: -2.0 }, Point { x: .5, y: 1e3 }, zeroinit];
    const name = "origin \"0\"\n";
    let raw = `C:\path\to\file`;
    let c = 'x';
    let nl = '\n';
    let euro = '€';
    let cs = c"hello";
    let mask = 0xFF & ~0x0F | 1 << 4;
    mask >>= 1; mask <<= 2; mask ^= 3; mask %= 7;
    for var i = 0; i < 3; i++ {
        if pts[i].x >= 0.0 && pts[i].y != 0.0 || !false {
            io.println("{}: {}", i, dist(&pts[i], &pts[0]));
        } else if let p = pts[i]?.x => continue;
    }
    for x in 0..3 { break; }
    let t = (1, 2, 3);
    let v = t.0.1;
    let f = (x: int, y: int) => x + y;
    let s: This = this;
    try { throw 1; } catch e { return -1; }
    unsafe { delete new Point{ x: 0.0, y: 0.0 }; }
    defer_call(...rest);
    return sizeof(Point) + typeof(c) != null ? 0 : 1;
}
