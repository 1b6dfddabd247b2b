typedef Fn = func (int) int;
export func exported(
    p: *(?int),
    q: ?*int,
    r: &mut int,
    s: &int,
    t: &[int],
    u: &mut [int],
    v: [4]int
) {}

extern "C" {
    func puts(s: *byte) int;
    func printf(fmt: *byte, ...) int;
}

enum Shape {
    Circle {
        r: float;
    },
    Square {
        side: float;
    };

    struct {
        name: string;
    }
}

interface Show {
    func show() string;
}

func destructure() {
    let {x, y: py} = point();
    let [first, ...rest] = items();
    var (a, b) = pair();
}

func generic<T: Show + Eq>(value: T) T {
    return value;
}
