// Method calls: the receiver is no argument, the declared parameters are
// counted and checked as for any function, and a call reached through `?.`
// has the optional of the method's result.

struct Counter {
    count: int;

    func get() int {
        return this.count;
    }

    func add(step: int, times: int = 1) int {
        return this.count;
    }
}

func calls(c: Counter, maybe: ?Counter) {
    let a: int = c.get();
    c.add();  // error@6: wrong number of arguments: expected 1 to 2, got 0
    c.add(1, 2, 3);  // error@6: wrong number of arguments: expected 1 to 2, got 3
    c.add("one");  // error@11: cannot convert from string to int
    c.count();  // error@6: cannot call non-function value
    let b: ?int = maybe?.get();
    let d: int = maybe?.get();  // error@23: cannot convert from ?int to int
    let e: ?int = maybe?.add(1, 2);
}

func values(c: Counter) {
    let get = c.get;
    let n: int = get();
    get(1);  // error@5: wrong number of arguments for function call, expected 0, got 1
}
