// Each method of an implemented interface must be there, with the
// interface's signature; the struct's values then stand for the interface.

interface Shape {
    func area() int;
    func name() string;
}

struct Square {
    side: int = 0;

    impl Shape {  // error@10: interface method 'area' has not been implemented
        func name() string {
            return "square";
        }
    }
}

struct Rect {
    w: int = 0;
    h: int = 0;

    impl Shape {
        func area() int {
            return this.w * this.h;
        }

        func name() string {
            return "rect";
        }
    }
}

func describe(shape: &Shape) string {
    let size: int = shape.area();
    return shape.name();
}

func use_rect(r: &Rect) string {
    return describe(r);
}
