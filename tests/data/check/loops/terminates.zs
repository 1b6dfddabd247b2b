// Whether control can fall past a statement decides what an if guards: an
// if whose then-block cannot fall through narrows its condition's places
// below it. A loop without a condition that no `break` leaves never falls
// through; one with a condition, or one that a `break` leaves, may.

func needs(value: int) {}

func endless_loop_guards(a: ?int) {
    if a == null {
        while true {
            return;
        }
    }
    needs(a);
}

func empty_for_guards(a: ?int, c: bool) {
    if a == null {
        for {
            if c {
                return;
            }
        }
    }
    needs(a);
}

func nested_branches_guard(a: ?int, c: bool, d: bool) {
    if a == null {
        if c {
            return;
        } else if d {
            while true {}
        } else {
            {
                return;
            }
        }
    }
    needs(a);
}

func loop_with_condition_falls_through(a: ?int, c: bool) {
    if a == null {
        while c {
            return;
        }
    }
    needs(a);  // error@11: cannot convert from ?int to int
}

func loop_left_by_break_falls_through(a: ?int, c: bool) {
    if a == null {
        while true {
            if c {
                break;
            }
        }
    }
    needs(a);  // error@11: cannot convert from ?int to int
}

func break_of_an_inner_loop_does_not_leave(a: ?int, c: bool) {
    if a == null {
        while true {
            while c {
                break;
            }
        }
    }
    needs(a);
}
