// revision: later
// Writes in the later revision: the message quotes the receiver, and a
// value held by a parameter or a `let` is not writable.

struct Point {
    x: int;
}

func write(p: *Point, owned: Point) {
    unsafe {
        (*p).x = 1;  // error@13: immutable reference (*p) cannot be modified
    }
    owned.x = 1;  // error@10: immutable reference owned cannot be modified
    var local = Point{x: 0};
    local.x = 2;
}

// A construction whose expected type is a shared reference writes fields it
// cannot reach: with no receiver written, the message names the type.
func expected_reference() {
    let r: &Point = {x: 3};  // error@22: immutable reference &Point cannot be modified
}
