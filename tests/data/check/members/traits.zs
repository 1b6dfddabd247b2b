// A method of a type parameter's bound is only called, never taken as a
// value; a name that no bound has is not found.

interface Shape {
    func area() int;
}

func measure<S: Shape>(shape: &S) {
    let area = shape.area;  // error@21: trait method 'area' on generic type S must be called, not used as a value
    let other = shape.perimeter;  // error@22: member 'perimeter' not found for type &S
}
