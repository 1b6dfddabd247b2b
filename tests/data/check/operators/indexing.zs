// Indexing: fixed arrays and raw pointers are indexed by an unsigned 32-bit
// position; a raw pointer only in unsafe blocks; a span that is not `mut`
// cannot be written; other values have no subscript.

func fixed(values: [4]int, i: int, u: uint32) {
    let first: int = values[0];
    let at: int = values[u];
    let by_int: int = values[i];
    let wrong: string = values[1];  // error@31: cannot convert from int to string
    let by_text = values["one"];  // error@26: cannot convert from string to uint32
}

func raw(p: *int) {
    let read = p[2];  // error@17: raw pointer indexing requires unsafe block
    unsafe {
        let inside: int = p[2];
        p[3] = 4;
    }
}

func spans(view: &[int], n: int, flag: bool) {
    view[0] = 1;  // error@9: cannot write to immutable span &'view [int]; use &mut [int] for a mutable span
    let number = n[0];  // error@19: cannot perform array subscript on type int
    let truth = flag[1];  // error@21: cannot perform array subscript on type bool
    let piece = n[1..2];  // error@18: cannot slice type int
}
