// A method's header being typed reads as a field (`mut inc` above the
// method's body): the field's missing type is the one message; the body's
// lines are no members, and a construction does not want the field.
struct Counter {
    count: int = 0;

    mut inc  // error@9: missing type declaration for variable 'inc'
        this.count += 1;
        if this.count > 10 {
            this.count = 0;
        }
    }

    func get() int {
        return this.count;
    }
}

func use() int {
    let c = Counter{};
    return c.get();
}

// An `impl` line being typed above its methods: they are still members,
// and so are those after its "}".
struct Named {
    label: string = "";

    im  // error@5: missing type declaration for variable 'im'
        func name() string {
            return this.label;
        }
    }

    func size() int {
        return 1;
    }
}

func label_of(n: Named) string {
    let size = n.size();
    return n.name();
}

// A body below the line may begin with a local.
struct Pair {
    a: int = 0;

    mut sw  // error@9: missing type declaration for variable 'sw'
        let t = this.a;
        this.a = t + 1;
    }

    // A parameter's type still to be typed above the body's first line.
    mut func set(value:
        this.a = value;  // error@9: expected type identifier, got 'this'
    }
}

// A method's name still to be typed in an interface asks nothing of the
// types that implement it.
interface Sized {
    func
    func size() int;  // error@5: expected an identifier, got 'func'
}

// In an `impl` block, the lines below modifiers alone are the body of the
// method being typed, not members.
struct Cell {
    v: int = 0;

    impl Sized {
        mut
            this.v = 1;  // error@13: expected 'KW_FUNC', got 'this'
            this.v += 1;
        }

        func size() int {
            return this.v;
        }
    }
}

// An interface method's `func` being typed: the word alone is the one
// message; the method below stays whole, and no method named by the word
// is wanted of the implementations.
interface Handler {
    fu  // error@5: expected 'KW_FUNC', got 'fu'
    func handle(code: int) int;
    func na
    func id() int;  // error@5: expected '(', got 'func'
}

struct Echo {
    impl Handler {
        func handle(code: int) int {
            return code;
        }
        func id() int {
            return 1;
        }
    }
}

func answer(h: &Handler) int {
    return h.handle(200);
}

// A method header typed with its "{" above the next field: the method's
// "}" is still to come, and the field stays a member.
struct Stock {
    skus: Array<string>;
    func size() int {
    counts: Array<int>;  // error@5: expected '}', got 'counts'

    func find(sku: string) int {
        return this.counts.len();
    }
}

func stocked(s: &Stock) int {
    return s.counts.len() + s.find("tea");
}
