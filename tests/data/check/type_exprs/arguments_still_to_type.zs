// A generic named without its arguments at the end of a declaration's line
// (`var out: Array` on the way to `Array<Token>`): the missing arguments and
// the declaration's end are said, and the declaration's uses take it as
// fitting anything meanwhile. Written whole, it is checked as before.

struct Posting {
    doc: int;
    count: int = 1;
}

struct Entry {
    postings: Array  // error@15: type arguments are required for generic type 'Array'
    total: int = 0;  // error@5: expected ';', got 'total'

    func first_doc() int {
        return this.postings[0].doc + this.postings[0].count;
    }
}

func tokens(words: &Array<string>) int {
    var out: Array  // error@14: type arguments are required for generic type 'Array'
    for w in words {  // error@5: expected ';', got 'for'
        out.push(w);
    }
    return out.len();
}

func counts(words: &Array  // error@21: type arguments are required for generic type 'Array'
    var n = 0;  // error@5: expected ')', got 'var'
    for w in words {
        n += w.len();
    }
    return n;
}

func made(n: int) Array  // error@19: type arguments are required for generic type 'Array'
    var out: Array<int> = [];  // error@5: expected '{', got 'var'
    out.push(n);
    return out;
}

func whole(n: int) Array {  // error@20: type arguments are required for generic type 'Array'
    var out: Array<int> = [];
    out.push(n);
    return out;  // error@12: cannot convert from Array<int> to Array
}

func use_them() int {
    let e = Entry{postings: []};
    let n = counts(["a", "b"]) + tokens(["c"]);
    return made(n).len() + whole(n).len() + e.first_doc();
}
