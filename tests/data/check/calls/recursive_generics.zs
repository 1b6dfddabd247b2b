// Generic signatures that mention their own parameter in deeper types:
// inference ends, an undecidable call is reported once, and a call that
// nests the type deeper on each level makes no endless chain of instances.

func flatten<T>(nested: &[&[T]]) T {
    return flatten(nested);
}

func nest<T>(items: &[T]) {
    let deeper: &[&[T]] = undefined;
    nest(deeper);
}

// Inside its own body T may stand for itself, so the first argument binds T
// to a span of T; the second then does not fit.
func conflict<T>(flat: &[T], nested: &[&[T]]) {
    conflict(nested, nested);  // error@22: cannot convert from &'nested [&[T]] to &'nested [&[&[T]]]
}

func callers(nested: &[&[int]], flat: &[int], texts: &[&[string]]) {
    let a: int = flatten(nested);
    let b = flatten(flat);  // error@13: Failed to infer type parameters for generic function call
    nest(flat);
    nest(nested);
    conflict(flat, nested);
    conflict(flat, texts);  // error@5: Failed to infer type parameters for generic function call
}
