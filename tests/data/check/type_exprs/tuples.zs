// Tuple types written with type arguments: empty, spread tuples flattened,
// a variadic pack spread alone, and spreads that are no tuples.

typedef Two = Tuple<int, string>;

struct Packed<...Items> {
    items: Tuple<...Items>;
}

func tuples(empty: Tuple<>, three: Tuple<bool, ...Two>, packed: Packed<int, bool>) {
    let unit: Unit = empty;
    let flat: Tuple<bool, int, string> = three;
    let items: Tuple<int, bool> = packed.items;
    let wrong: Tuple<bool, int> = three;  // error@35: cannot convert from Tuple<bool, int, string> to Tuple<bool, int>
}

func bad_spreads<...T>() {
    let a: Tuple<int, ...T> = undefined;  // error@23: cannot spread non-tuple type 'T' in type arguments
    let b: Tuple<...int> = undefined;  // error@18: cannot spread non-tuple type 'int' in type arguments
}
