// A value being typed on a line of its own in the middle of a body, its ";"
// still to come: one message at the statement below it, and the rest of the
// body (and of the struct around it) is checked as usual.
struct Counter {
    count: int;
    limit: int;

    mut func bump() {
        this.count
        let label: string = this.limit;  // error@9: expected '}', got 'let'  // error@33~1: cannot convert from int to string
        this.count = this.count + 1;
    }

    func left() int {
        return this.limit - this.count;
    }
}

func total(c: &Counter) int {
    c.left()
    let wrong: string = c.left();  // error@5: expected '}', got 'let'  // error@26: cannot convert from int to string
    return c.left();
}

// A switch whose subject and arms are still to come has no value yet: the
// local it initialises is not void.
func pick(n: int) int {
    let v = switch
    return n;  // error@5: unexpected 'return'
}

// An arm's "}" deleted below its value: the next arm ends the block, whose
// value is still the arm's.
enum Step {
    Add(int),
    Reset,
}

func apply(total: int, step: Step) int {
    return switch step {
        Add(n) => {
            let sum = total + n;
            sum
        Reset => {  // error@9: expected '}', got 'Reset'
            0
        },
    };
}

// An assignment's value still to be typed above an arm block's "}": that
// block gives no value, so the other arms of a switch used as a statement
// are not converted to one.
func record(step: Step, total: int) int {
    var sum = total;
    switch step {
        Add(n) => {
            sum +=
        },  // error@9: unexpected '}'
        Reset => {
            sum = 0;
        },
    }
    return sum;
}

// A word alone where a statement is being typed (`l` on the way to `let`
// above the next line, a keyword misspelt before its value): the missing "}"
// is the one message; the word is not said undeclared as well. Last in its
// block, it is the block's value, and said undeclared.
func typed(n: int) int {
    l
    let m = n;  // error@5: expected '}', got 'let'
    retur m;  // error@11: expected '}', got 'm'
    re  // error@5: undeclared identifier 're'
}
