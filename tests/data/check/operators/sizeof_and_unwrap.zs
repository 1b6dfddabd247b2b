// revision: later
// `sizeof` may name an interface by value, nothing else may; `x! = v`
// assigns the optional x: the value is a T or the optional's null, and x
// must be mutable.

interface Shape {
    func area() int;
}

func sizes(shape: &Shape) {
    let size: uint32 = sizeof *shape;
    let value = *shape;  // error@17: interface type 'Shape' cannot be used directly; use '&Shape' instead
}

func unwraps() {
    var x: ?int = null;
    x! = 3;
    x! = null;
    x! = "five";  // error@10: cannot convert from string to ?int
    let k: ?int = 1;
    k! = 2;  // error@8: assignment to immutable value 'k'
}
