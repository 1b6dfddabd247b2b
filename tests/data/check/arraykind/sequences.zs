// Indexing, slicing and for-in read a written array, an array literal and
// an array a function returns the same way.

func make() Array<string> {
    return ["a", "b"];
}

func index(written: Array<int>) {
    var literal = [1, 2, 3];
    var returned = make();
    let a: int = written[0];
    let b: int = literal[1];
    let c: string = returned[0];
    literal[0] = 9;
    returned[1] = "c";
    let d: int = [4, 5][1];
    let e: string = make()[0];
    let part: &[int] = literal[0..2];
    let names: &[string] = returned[1..];
    let wrong: string = literal[0];  // error@32: cannot convert from int to string
    returned[0] = 1;  // error@19: cannot convert from int to string
}

func iterate(written: Array<int>) {
    var sum = 0;
    for value in written {
        sum += value;
    }
    for value in [1, 2, 3] {
        sum += value;
    }
    for text in make() {
        let s: string = text;
        let n: int = text;  // error@22: cannot convert from string to int
    }
}
