// Spans are indexed by an int and give their element; written only when
// mutable; sliced into a span of the same elements.

func index(view: &[int], out: &mut [int], text: &[byte]) {
    let inside: int = view[0];
    out[0] = inside;
    let letter: byte = text[1];
    let wrong: string = view[0];  // error@29: cannot convert from int to string
    view[0] = 1;  // error@9: cannot write to immutable span &'view [int]; use &mut [int] for a mutable span
    let part: &[int] = view[1..2];
    let key = view["a"];  // error@20: cannot convert from string to int
}
