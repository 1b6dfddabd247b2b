// A local whose line ends before its ";" may still have its value being
// typed (`var child = this` on the way to `this.items.len() - 1;`): the
// missing ";" is the one message, and the uses below take the variable as
// fitting anything. With its ";" the value gives the type.

struct Heap {
    items: Array<int>;

    func last() int {
        var child = this
        while child > 0 {  // error@9: expected ';', got 'while'
            child = (child - 1) / 2;
        }
        return child;
    }

    func first() Heap {
        var child = this;
        return child.items;  // error@21: cannot convert from Array<int> to Heap
    }

    func typed() int {
        let count: int = this  // error@26: cannot convert from Heap to int
        return count;  // error@9: expected ';', got 'return'
    }
}
