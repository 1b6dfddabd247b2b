// A type that failed where it is written (an undeclared name) is reported
// there once: a generic call that infers from it, a loop or an index through
// a reference to it, and an interface method whose signature holds it say
// nothing more.

import { Ord } from "std/ops";

struct Word {
    text: string;
    size: int;
}

func pick<T>(items: &Array<T>, index: int) int {
    return index;
}

func sizes<T, U>(items: &Array<T>, measure: func(item: &T) U) Array<U> {
    var out: Array<U> = [];
    return out;
}

func walk(items: &Array<Entri>, table: &mut Array<Entri>) int {  // error@25: undeclared identifier 'Entri'  // error@51: undeclared identifier 'Entri'
    for &item in items {
    }
    let e = table[0];
    return pick(items, 0);
}

func measured(words: &Array<Word>) {
    let lengths = sizes(words, (w: &Word) => w.lenght);  // error@47: member 'lenght' not found for type Word
}

struct Rank {
    value: int;

    impl Ord {
        func cmp(other: &This) integer {  // error@32: undeclared identifier 'integer'
            return this.value - other.value;
        }
    }
}

func higher(a: Rank, b: Rank) bool {
    return a > b;
}

enum Light {
    Red,
    Green(int),
}

// A subject behind a reference to a type that failed: its arms' names and
// patterns are taken as the variants they most likely are.
func describe(light: &Lite) int {  // error@23: undeclared identifier 'Lite'
    if let Light.Green(n) = light {
        return n;
    }
    return switch light {
        Red => 0,
        Green(n) => n,
    };
}

// A bound that failed may be the one that gives the operator.
func same<T: Equal>(a: &T, b: &T) bool {  // error@14: undeclared identifier 'Equal'
    return a == b;
}

// A variable whose initialiser failed is unknown at its uses, whatever
// they expect of it, and a lambda that borrows it is not judged by it.
func tally(words: &mut Array<Word>) int {
    let limit = Word{text: "c", sise: 3};  // error@33: member 'sise' not found for type Word
    let fits = func(w: &mut Word) {
        if w.size < limit.size {
            w.size = 0;
        }
    };
    for &mut w in words {
        fits(w);
    }
    let more = [Word{txt: "a", size: 1}, Word{text: "b", size: 2}];  // error@22: member 'txt' not found for type Word
    return more.len();
}
