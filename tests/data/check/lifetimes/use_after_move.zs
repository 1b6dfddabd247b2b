// A borrow of a moved value cannot be used afterwards.

struct Buffer {
    size: int;
}

func consume(value: Buffer) {}

func moved_then_used() int {
    let s = Buffer{size: 1};
    let r = &s;
    consume(move s);  // note: moved here  // note: moved here
    return r.size;  // error: 's' used after move  // error: 's' used after move  // note: referenced here  // note: referenced here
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
        consume(move s);  // note: moved here  // note: moved here
        return r.size;  // error: 's' used after move  // error: 's' used after move  // note: referenced here  // note: referenced here
    }
    return r.size;
}

// Every enclosing block end sees the same fault, and the module's end sees
// it once more: it is reported at each of them.
func nested(c: bool) int {
    let s = Buffer{size: 1};
    let r = &s;
    consume(move s);  // note: moved here  // note: moved here  // note: moved here  // note: moved here
    {
        {
            return r.size;  // error: 's' used after move  // error: 's' used after move  // error: 's' used after move  // error: 's' used after move  // note: referenced here  // note: referenced here  // note: referenced here  // note: referenced here
        }
    }
}
