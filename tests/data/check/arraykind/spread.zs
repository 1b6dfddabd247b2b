// An array of any origin spreads into a variadic parameter, generic or not;
// its elements must convert to the parameter's.

func total(...values: int) int {
    return 0;
}

func count<T>(...values: T) int {
    return 0;
}

func numbers() Array<int> {
    return [1, 2];
}

func spread(written: Array<int>, texts: Array<string>) {
    let literal = [1, 2, 3];
    total(...written);
    total(...literal);
    total(...numbers());
    total(...[4, 5]);
    total(1, ...literal);
    let n: int = count(...written) + count(...texts) + count(..."a b".len());  // error@62: pack expansion can only be used on variadic parameters (Array<T> or &[T])
    total(...texts);  // error@11: cannot convert from Array<string> to &'values [int]
    total(...["a"]);  // error@15: cannot convert from string to int
}
