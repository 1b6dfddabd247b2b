// Arrays and spans are indexed, and arrays, spans and strings sliced,
// through the Index, IndexMut and Slice implementations of the runtime. A
// string is sliced only: subscripts apply to struct-like values, arrays,
// spans and pointers.

func index(values: Array<int>, view: &[int], out: &mut [int], text: string) {
    let first: int = values[0];
    values[1] = 2;
    let inside: int = view[0];
    out[0] = inside;
    let letter: byte = text[0];  // error@28: cannot perform array subscript on type string
    let part: &[int] = values[1..3];
    let rest: &[int] = view[1..];
    let word: string = text[0..4];
    let wrong: string = values[0];  // error@31: cannot convert from int to string
    let bad_bound = values["a"..2];  // error@28: cannot convert from string to uint32
}
