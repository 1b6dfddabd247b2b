// An import still being typed above the struct (its list open, its source
// not written yet) names the interfaces the struct implements: the one
// message is the import's, and the operators they would bring are not
// reported missing.
import { Add, Ord

struct Money {  // error@1: expected '}', got 'struct'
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

func larger(a: Money, b: Money) Money {
    if a < b {
        return a + b;
    }
    return a;
}
