// A receiver whose struct is not declared failed at its type: its members
// are not looked up again, behind a reference, a pointer or an optional.

struct Counter {
    count: int;
}

func read_undeclared(c: &Countr, p: *Countr, q: ?&Countr, r: &Counter) int {  // error@26: undeclared identifier 'Countr'  // error@38: undeclared identifier 'Countr'  // error@51: undeclared identifier 'Countr'
    unsafe {
        let a = p.count;
    }
    let b = q?.count;
    let d = r.total;  // error@14: member 'total' not found for type Counter
    return c.count + c.get();
}
