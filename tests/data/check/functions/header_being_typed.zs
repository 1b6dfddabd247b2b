// A function whose parameter list is still being typed (its ")" or its "("
// still to come) may yet declare the names its body reads, a lambda's body
// in it included, and take the arguments its calls pass: the list's end is
// the one message. A function whose header is whole still reports them.

func scale(value: int, fac
    let adjust = (x: int) => x + offset;  // error@5: expected ')', got 'let'
    return adjust(value * factor);
}

func shift
    return amount + 1;  // error@5: expected '(', got 'return'
}

func whole(value: int) int {
    return value * factr;  // error@20: undeclared identifier 'factr'
}

func callers() int {
    let a = scale(2, 3, 4);
    let b = shift(5);
    return whole(1, 2);  // error@12: wrong number of arguments for function call, expected 1, got 2
}

// The same for a parameter's function type: its uses and the lambdas passed
// for it fit it while its list is open; a whole one still checks them.
func count_where(items: &Array<int>, keep: func(item: &int
    var n = 0;  // error@5: expected ')', got 'var'
    for item in items {
        if keep(&item) {
            n++;
        }
    }
    return n;
}

func each(items: &Array<int>, visit: func
    for item in items {  // error@5: expected ')', got 'for'
        visit(&item, 1);
    }
}

func apply(value: int, step: func(x: int) int) int {
    return step(value, 2);  // error@12: wrong number of arguments for function call, expected 1, got 2
}

func use_them(items: &Array<int>) int {
    each(items, func(item: &int) {});
    let big = count_where(items, (item: &int) => {
        return *item > 2;
    });
    return count_where(items, func(item: &int) bool { return *item > 2; });
}

// A field's function type left open above the next field: that field stays
// the struct's.
struct Handler {
    run: func(event: &int
    calls: int = 0;  // error@5: expected ')', got 'calls'
    name: string;
}

func count_calls(handler: &Handler) int {
    return handler.calls + handler.name.len();
}

// A type's arguments left open above the next line: the type is still being
// typed, and its argument count is not checked yet.
struct Ledger {
    entries: Array<
    total: int = 0;  // error@5: expected '>', got 'total'
}

func last_total(ledger: &Ledger) int {
    return ledger.total + ledger.entries.len();
}
