// Generic structs through a module: instances named by written types, where
// clauses that decide which instances implement an interface, and
// interfaces bound to instances that existed before the binding.

import { Display } from "std/ops";

interface Measured {
    func size() int;
}

struct Label {
    text: string = "";

    impl Display {
        func to_string() string {
            return this.text;
        }
    }
}

// Names instances of `Stack` before its implementations are bound.
struct Shelf {
    labels: Stack<Label>;
    counts: Stack<int>;
}

struct Stack<T> {
    private items: *T;
    private count: int;

    func new() {
        this.items = null;
        this.count = 0;
    }

    func len() int {
        return this.count;
    }

    impl Measured {
        func size() int {
            return this.count;
        }
    }

    // Only stacks of printable items print.
    impl Display where T: Display {
        func to_string() string {
            return "stack";
        }
    }
}

func measure(m: &Measured) int {
    return m.size();
}

func total(shelf: &Shelf) int {
    return measure(&shelf.labels) + measure(&shelf.counts);
}

func show(labels: &Stack<Label>) string {
    return labels.to_string();
}

func show_counts(counts: &Stack<int>) string {
    return counts.to_string();  // error@18: member 'to_string' not found for type Stack<int>
}

func print_any(value: &Display) string {
    return value.to_string();
}

func print_labels(labels: &Stack<Label>, counts: &Stack<int>) string {
    let n: int = counts.len();
    return print_any(labels);
}
