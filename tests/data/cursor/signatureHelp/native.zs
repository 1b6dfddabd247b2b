// Points drawn through a C library: the functions its header declares are
// called like the document's own.
import { shapes_add, shapes_scale, shapes_log, shapes_point, SHAPES_VERSION } from "shapes";
import { println } from "std/io";

struct Canvas {
    width: int;
    height: int;

    func area() int {
        return this.width * this.height;
    }
}

func grow(canvas: &mut Canvas, by: int) {
    canvas.width = shapes_add(canvas.width, $1by);
    canvas.height = shapes_add($2canvas.height, by);
}

func draw(canvas: &Canvas) {
    let p = shapes_point{x: 1, y: 2, label: null};
    for i in 0..canvas.height {
        shapes_log(c"%d %d", $3p.x, i);
    }
    let factor = shapes_scale(2.0, $4);
    println("version {}", SHAPES_VERSION);
}

export func main() int {
    var canvas = Canvas{width: 2, height: 3};
    grow(&mut canvas, 1);
    draw(&canvas);
    return canvas.area();
}

// Functions of a C header, in a function body and in a loop body.
//= 1: {"label": "shapes_add(a: int32, b: int32) int32", "activeParameter": 1}
//= 2: {"label": "shapes_add(a: int32, b: int32) int32", "activeParameter": 0}
//= 3: {"label": "shapes_log(...format: *byte) int32", "activeParameter": 1}
//= 4: {"label": "shapes_scale(_: float64, factor: float) float64", "activeParameter": 1}
