// An array can be spread into a variadic parameter like a span.

func total(...values: int) int {
    return 0;
}

func spread(list: Array<int>, texts: Array<string>) {
    total(...list);
    total(...[1, 2, 3]);
    total(...texts);  // error@11: cannot convert from Array<string> to &'values [int]
}
