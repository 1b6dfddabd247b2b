// revision: later
// A type clause whose struct implements an interface that failed (reported
// where it is named) may implement the one the subject has.

interface Shape {
    func area() int;
}

struct Square {
    side: int = 0;

    impl Shap {  // error@10: undeclared identifier 'Shap'
        func area() int {
            return this.side * this.side;
        }
    }
}

func switched(s: &Shape) int {
    switch typeof s {
        &Square => {
            return 1;
        },
        else => {
            return 0;
        }
    }
}
