// An operator method whose parameter type failed (a type name being typed)
// is reported there once: the operators it gives still apply, with any
// operand.

import { Add, Eq, Ord } from "std/ops";

struct Money {
    cents: int;

    impl Add {
        func add(other: &Mone) Money {  // error@26: undeclared identifier 'Mone'
            return Money{cents: this.cents + other.cents};
        }
    }

    impl Eq {
        func eq(other: &Mo) bool {  // error@25: undeclared identifier 'Mo'
            return this.cents == other.cents;
        }
    }

    impl Ord {
        func cmp(other: M) int {  // error@25: undeclared identifier 'M'
            return this.cents - other.cents;
        }
    }
}

func compare(a: Money, b: Money) Money {
    var sum = a + b;
    sum = sum + a;
    if a == b || a < b {
        return a;
    }
    return sum;
}
