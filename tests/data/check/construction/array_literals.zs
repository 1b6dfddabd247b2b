// An array literal with nothing to expect is a runtime array of its first
// item's type, filled through the runtime's list initialiser.

func literals() {
    let numbers = [1, 2, 3];
    let mixed = [1, "two"];  // error@21: cannot convert from string to int
    let nothing = [];  // error@19: cannot infer type for construct expression
    let nested = [[1, 2], [3, 4]];
    let bad_nested = [[1, 2], ["x"]];  // error@32: cannot convert from string to int
}
