// A borrow of a moved value cannot be used afterwards.

struct Buffer {
    size: int;
}

func consume(value: Buffer) {}

func moved_then_used() int {
    let s = Buffer{size: 1};
    let r = &s;
    consume(move s);  // note#moved: moved here
    return r.size;  // error#moved: 's' used after move  // note: referenced here
}

func used_then_moved() int {
    let s = Buffer{size: 1};
    let r = &s;
    let size = r.size;
    consume(move s);
    return size;
}

// A branch that leaves the function is dropped from the flow where the
// branches join: its own block end is what sees the use.
func in_leaving_branch(c: bool) int {
    let s = Buffer{size: 1};
    let r = &s;
    if c {
        consume(move s);  // note#in_branch: moved here
        return r.size;  // error#in_branch: 's' used after move  // note: referenced here
    }
    return r.size;
}

// Every enclosing block end sees the same fault, and the module's end sees
// it once more: it is one diagnostic all the same.
func nested(c: bool) int {
    let s = Buffer{size: 1};
    let r = &s;
    consume(move s);  // note#nested: moved here
    {
        {
            return r.size;  // error#nested: 's' used after move  // note: referenced here
        }
    }
}
