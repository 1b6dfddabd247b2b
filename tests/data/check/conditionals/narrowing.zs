// An if condition that proves an optional non-null narrows it in the
// then-block, and after the if when the then-block cannot fall through and
// there is no else part.

struct Item {
    quantity: int;
}

func needs(value: int) {}

func in_then_block(a: ?int, b: ?int) {
    if a != null {
        needs(a);
    }
    if !(a == null) && b != null {
        needs(a);
        needs(b);
    }
    if null != a {
        needs(a);
    } else {
        needs(a);  // error@15: cannot convert from ?int to int
    }
    let ternary = a != null ? a + 1 : 0;
}

func after_early_return(item: ?&mut Item, count: int) bool {
    if item == null {
        return false;
    }
    item.quantity -= count;
    return true;
}

func after_terminating_if_else(a: ?int, c: bool) {
    if a == null {
        if c {
            return;
        } else {
            return;
        }
    }
    needs(a);
}

func not_narrowed_when_then_falls_through(a: ?int) {
    if a == null {
        needs(1);
    }
    needs(a);  // error@11: cannot convert from ?int to int
}

func not_narrowed_with_else(a: ?int) {
    if a == null {
        return;
    } else {
        needs(1);
    }
    needs(a);  // error@11: cannot convert from ?int to int
}

func not_narrowed_by_wrong_test(a: ?int) {
    if a == null {
        needs(a);  // error@15: cannot convert from ?int to int
    }
    if a != null {
        return;
    }
    needs(a);  // error@11: cannot convert from ?int to int
}

// The last link of an else-if chain is reached only when the earlier
// conditions were false; its guard proves nothing after the chain.
func not_narrowed_after_else_if(a: ?int, c: bool) {
    if c {
        needs(1);
    } else if a == null {
        return;
    }
    needs(a);  // error@11: cannot convert from ?int to int
}
