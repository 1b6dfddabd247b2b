// An operand that failed (an undeclared name) is reported once: the operator
// it stands beside says nothing more, whichever type the other side has.
// A fault of the operator itself is still reported.

import { Add, Ord } from "std/ops";

struct Money {
    cents: int;

    impl Add, Ord {
        func add(other: &This) This {
            return Money{cents: this.cents + other.cents};
        }
        func cmp(other: &This) int {
            return this.cents - other.cents;
        }
    }
}

func sides(name: string, m: Money) {
    let joined = name + suffix;  // error@25: undeclared identifier 'suffix'
    let same = name == other;  // error@24: undeclared identifier 'other'
    let first = name < other_name;  // error@24: undeclared identifier 'other_name'
    let total = m + fee;  // error@21: undeclared identifier 'fee'
    let less = m < limit;  // error@20: undeclared identifier 'limit'
    let count = 1 + offset;  // error@21: undeclared identifier 'offset'
    var text = name;
    text += tail;  // error@13: undeclared identifier 'tail'
    var sum = m;
    sum += extra;  // error@12: undeclared identifier 'extra'
    let cut = name - name;  // error@20: invalid operator '-' on type string
}
