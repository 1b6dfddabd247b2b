// `Tuple` at the end of a function's header line is the start of
// `Tuple<...>`: its body's result and its callers take it as fitting
// anything meanwhile.

func largest(values: &Array<int>) Tuple
    var best = 0;  // error@5: expected '{', got 'var'
    for i in 0..values.len() {
        if values[i] > values[best] {
            best = i;
        }
    }
    return (best, values[best]);
}

func use_it() int {
    var values = [3, 1, 2];
    let (at, value) = largest(&values);
    return at + value;
}
