// Spreading a span into a variadic parameter with "...": only arrays and
// spans can be spread, and the spread span must fit the parameter.

func total(...values: int) int {
    return 0;
}

func spread(view: &[int], texts: &[string], fixed: [3]int) {
    total(...view);
    total(1, 2, ...view);
    let sum: int = total(...view);
    total(...texts);  // error@11: cannot convert from &'texts [string] to &'values [int]
    total(...5);  // error@11: pack expansion can only be used on variadic parameters (Array<T> or &[T])
    total(...fixed);  // error@11: pack expansion can only be used on variadic parameters (Array<T> or &[T])
    total(...missing);  // error@14: undeclared identifier 'missing'
}
