// revision: earlier
// One type clause narrows the subject to that type inside its arm; the
// narrowed name is an alias and cannot be moved from.

interface Shape {
    func area() int;
}

struct Square {
    side: int = 0;

    impl Shape {
        func area() int {
            return this.side * this.side;
        }
    }
}

func need_square(s: &Square) {}

func switched(s: &Shape) {
    switch s.(type) {
        &Square => {
            need_square(s);
            let taken = move s;  // error@25: cannot move from non-owning alias 's'
        },
        else => {}
    }
}
