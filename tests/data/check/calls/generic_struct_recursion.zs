// Generic signatures that mention their own struct instances: inference
// ends, a call whose arguments bind a type parameter inconsistently is
// reported once, and a call that nests the instance deeper on each level
// makes no endless chain of instances. A type parameter met as its own
// argument binds nothing, so inside `conflict` the first argument binds T to
// Box<T> and the second no longer fits.

struct Box<T> {
    value: T;
}

struct Chain<T> {
    value: T;
    next: ?Chain<T>;
}

func unbox<T>(b: Box<Box<T>>) T {
    return unbox(b);
}

func nest<T>(x: Box<T>) {
    let deeper: Box<Box<T>> = undefined;
    nest(deeper);
}

func conflict<T>(x: Box<T>, y: Box<Box<T>>) {
    conflict(y, y);  // error@17: cannot convert from Box<Box<T>> to Box<Box<Box<T>>>
}

func walk<T>(chain: Chain<T>) T {
    return walk(chain);
}

func callers(boxed: Box<Box<int>>, plain: Box<int>, chain: Chain<string>) {
    let a: int = unbox(boxed);
    let b = unbox(plain);  // error@13: Failed to infer type parameters for generic function call
    nest(plain);
    let c: string = walk(chain);
}
