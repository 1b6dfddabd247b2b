// A member missing on a struct is looked up through its dereference operator.

struct Counter {
    total: int;
}

func deref(boxed: Shared<Counter>) {
    let b: string = boxed.total;  // error@26: cannot convert from int to string
}
