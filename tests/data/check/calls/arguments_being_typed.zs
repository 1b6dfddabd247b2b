// revision: later
// Arguments still being typed (the ")" missing above the next statement):
// the list's end is the one message, not too few arguments; a call whose
// list is closed still reports its count.

enum Shape {
    Pair(int, int),
    Dot,
}

func add(a: int, b: int) int {
    return a + b;
}

func typing() int {
    let s = add(1,
    let p: Shape = Shape.Pair(1,  // error@5: expected ')', got 'let'
    return add(1, 2, 3);  // error@5: expected ')', got 'return'  // error@12: wrong number of arguments for function call, expected 2, got 3
}

func closed() int {
    return add(1);  // error@12: wrong number of arguments for function call, expected 2, got 1
}
