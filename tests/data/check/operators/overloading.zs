// Operators on a struct come from the `std.ops` traits it implements: the
// operator becomes a call of the trait method, which takes `&rhs` when its
// parameter is a reference; comparisons are bool whatever the method gives.

import { Add, Neg, Ord, Eq } from "std/ops";

struct Money {
    cents: int;

    impl Add {
        func add(other: &This) This {
            return Money{cents: this.cents + other.cents};
        }
    }

    impl Neg {
        func neg() This {
            return Money{cents: -this.cents};
        }
    }

    impl Ord {
        func cmp(other: &This) int {
            return this.cents - other.cents;
        }
    }
}

func use_money(a: Money, b: Money) {
    let total: Money = a + b;
    let owed: Money = -a;
    let less: bool = a < b;
    let text: string = a + b;  // error@26: cannot convert from Money to string
    let scaled = a * b;  // error@20: invalid operator '*' on type Money
}
