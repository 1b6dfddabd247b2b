// Fixed arrays take at most their size in items, each checked against the
// element.

func fixed() {
    let a: [3]int = [1, 2, 3];
    let b: [2]int = [1, 2, 3];  // error@21: too many items for [2]int: got 3, max 2
    let c: [2]int = [1, "x"];  // error@25: cannot convert from string to int
    let d = [2]int{4, 5};
    let e = [2]int{4, 5, "x"};  // error@13: too many items for [2]int: got 3, max 2  // error@26: cannot convert from string to int
}
