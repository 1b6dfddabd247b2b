// Registry of drawable shapes for the layout engine's hit testing.
//
// Shapes are stored by value in one owned buffer and handed out as `&Shape`
// references, so the hit-test loop dispatches through the interface without
// knowing the concrete struct. Sizes are in whole device pixels.

import { Copy, Eq, Display } from "std/ops";

// Anything the hit tester can ask about its area and its bounds.
interface Shape {
    func area() int;
    func contains(x: int, y: int) bool;
}

// A shape that can also name itself in the debug overlay.
interface NamedShape {
    ...Shape;
    func label() string;
}

struct Point {
    x: int = 0;
    y: int = 0;

    impl Eq {
        func eq(other: &This) bool {
            return this.x == other.x && this.y == other.y;
        }
    }
}

// Common to every shape: where it sits and the layer it is drawn on.
struct Placement {
    origin: Point;
    layer: int = 0;

    func is_above(layer: int) bool {
        return this.layer > layer;
    }

    mut func move_to(x: int, y: int) {
        this.origin.x = x;
        this.origin.y = y;
    }
}

struct Rect {
    ...Placement;
    width: int;
    height: int;

    impl NamedShape {
        func area() int {
            return this.width * this.height;
        }

        func contains(x: int, y: int) bool {
            let dx = x - this.origin.x;
            let dy = y - this.origin.y;
            return dx >= 0 && dy >= 0 && dx < this.width && dy < this.height;
        }

        func label() string {
            return "rect";
        }
    }
}

struct Circle {
    ...Placement;
    radius: int;

    impl Shape, Display {
        func area() int {
            // Three and a seventh, close enough for layout decisions.
            return this.radius * this.radius * 22 / 7;
        }

        func contains(x: int, y: int) bool {
            let dx = x - this.origin.x;
            let dy = y - this.origin.y;
            return dx * dx + dy * dy <= this.radius * this.radius;
        }

        func to_string() string {
            return "circle";
        }
    }
}

// Pixel storage owned by one canvas; copying a canvas copies its pixels.
struct Canvas {
    private pixels: *uint32;
    private count: int;
    width: int;
    height: int;

    func new(width: int, height: int) {
        this.width = width;
        this.height = height;
        this.count = width * height;
        unsafe {
            this.pixels = __zk_alloc(this.count * 4) as *uint32;
        }
    }

    func pixel_count() int {
        return this.count;
    }

    mut func fill(color: uint32) {
        for var i = 0; i < this.count; i++ {
            unsafe {
                this.pixels[i] = color;
            }
        }
    }

    func delete() {
        unsafe {
            __zk_free(this.pixels as *void);
        }
    }

    impl Copy {
        mut func copy(other: &This) {
            this.width = other.width;
            this.height = other.height;
            this.count = other.count;
            unsafe {
                this.pixels = __zk_alloc(this.count * 4) as *uint32;
                for var i = 0; i < this.count; i++ {
                    this.pixels[i] = other.pixels[i];
                }
            }
        }
    }
}

// A bounded stack of items of one type, for the undo history.
struct History<T> {
    private items: *T;
    private size: int;
    limit: int;

    func new(limit: int) {
        this.limit = limit;
        this.size = 0;
        unsafe {
            this.items = __zk_alloc(limit * (sizeof T as int)) as *T;
        }
    }

    func len() int {
        return this.size;
    }

    func is_full() bool {
        return this.size == this.limit;
    }

    mut func clear() {
        this.size = 0;
    }
}

extern "C" {
    func __zk_alloc(size: int) *void;
    func __zk_free(block: *void);
}

// The topmost shape under the cursor wins; earlier shapes are drawn below.
func hit_test(shapes: &[&Shape], x: int, y: int) int {
    var hit = -1;
    for var i = 0; i < shapes.len(); i++ {
        if shapes[i].contains(x, y) {
            hit = i;
        }
    }
    return hit;
}

func total_area(a: &Shape, b: &Shape) int {
    return a.area() + b.area();
}

func overlay_label(shape: &NamedShape) string {
    return shape.label() + ": " + shape.label();
}

func same_origin(a: &Rect, b: &Circle) bool {
    return a.origin == b.origin;
}

func caption(r: &Rect, c: &Circle) string {
    let area = total_area(r, c);
    if area > 1000 {
        return overlay_label(r);
    }
    return c.to_string();
}

func redraw(canvas: &mut Canvas, top: &Rect, bottom: &Rect) int {
    if top.is_above(bottom.layer) {
        canvas.fill(0xFF0000FF);
    }
    return canvas.pixel_count();
}

// The distance between two points along the grid, their coordinates taken
// apart by patterns.
func grid_distance(a: Point, b: Point) int {
    let {x: ax, y: ay} = a;
    let {x: bx, y: by} = b;
    let (dx, dy) = (ax - bx, ay - by);
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}
