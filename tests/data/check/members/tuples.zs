// Tuple elements by position.

func tuples() {
    let pair = (1, true);
    let first: string = pair.0;  // error@29: cannot convert from int to string
    let second: string = pair.1;  // error@30: cannot convert from bool to string
    let third = pair.2;  // error@21: member '2' not found for type Tuple<int, bool>
}
