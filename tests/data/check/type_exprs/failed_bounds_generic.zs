// A bound or an implemented interface that failed where it is written is
// taken as there for the instances of a generic struct too, and so is a
// `where` bound that failed: what it guards stays. Only the name that
// failed is reported.

interface Shape {
    func area() int;
}

interface Measured {
    func size() int;
}

struct Stack<T> {
    count: int;

    impl Measurd {  // error@10: undeclared identifier 'Measurd'
    }

    impl Shape where T: Measurd {  // error@25: undeclared identifier 'Measurd'
        func area() int {
            return this.count;
        }
    }
}

func stacked(s: &Stack<int>) int {
    let m: &Measured = s;
    return s.area();
}
