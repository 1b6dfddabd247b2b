// revision: earlier
// Member accesses in calls: methods called on values, trait methods of a
// type parameter.

interface Shape {
    func area() int;
}

struct Counter {
    count: int;

    mut func inc() {}

    func get() int {
        return this.count;
    }
}

func measure<S: Shape>(shape: &S) int {
    return shape.area();
}

func calls(shared: &Counter, unique: &mut Counter) {
    let a: string = shared.get();  // error@27: cannot convert from int to string
    shared.inc();  // error@11: cannot access mutating method 'inc' on immutable reference Counter
    unique.inc();
}
