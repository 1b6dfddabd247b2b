// A value whose type is built around a part that failed (a tuple element, an
// array element) stands for that one fault: it converts silently wherever
// it goes.

func parts(p: *int, q: *int) {
    let t = (1, p < q);  // error@19: pointer comparison requires unsafe block
    let s: string = t;
    let nested = ((p < q, 2), 3);  // error@22: pointer comparison requires unsafe block
    let n: int = nested;
    let items = [(2, p < q)];  // error@24: pointer comparison requires unsafe block
    let i: bool = items;
    // A tuple of known parts is still checked.
    let known = (1, true);
    let k: string = known;  // error@21: cannot convert from Tuple<int, bool> to string
}
