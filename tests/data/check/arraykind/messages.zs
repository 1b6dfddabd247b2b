// Messages name an array type by its element, whatever made it.

func make() Array<bool> {
    return [true];
}

func show(written: Array<int>) {
    let a: string = written;  // error@21: cannot convert from Array<int> to string
    let floats = [1.5];
    let b: string = floats;  // error@21: cannot convert from Array<float> to string
    let c: Array<string> = make();  // error@28: cannot convert from Array<bool> to Array<string>
    let nested = [written, written];
    let d: int = nested;  // error@18: cannot convert from Array<Array<int>> to int
    let e: Array<int, bool> = written;  // error@12: wrong number of type arguments for Array<T>, expected 1, got 2
}
