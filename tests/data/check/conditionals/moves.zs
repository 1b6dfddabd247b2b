// Each branch of an if starts from the flow before it; after the if, a
// variable moved on one path only counts as moved.

struct Buffer {
    size: int;
}

func moved_in_then(a: Buffer, c: bool) {
    if c {
        let taken = move a;  // note#m1@13: moved here
    }
    let after = a;  // error#m1@17: 'a' used after move
}

func moved_in_else(a: Buffer, c: bool) {
    if c {
        let read = a;
    } else {
        let taken = move a;  // note#m2@13: moved here
    }
    let after = a;  // error#m2@17: 'a' used after move
}

func other_branch_unaffected(a: Buffer, c: bool) {
    if c {
        let taken = move a;
    } else {
        let read = a;
    }
}

func moved_then_returned(a: Buffer, c: bool) {
    if c {
        let taken = move a;
        return;
    }
    let after = a;
}

func moved_in_returning_else(a: Buffer, c: bool) {
    if c {
        let read = a;
    } else {
        let taken = move a;
        return;
    }
    let after = a;
}

func ternary_move(a: Buffer, b: Buffer, c: bool) {
    let chosen = c ? move a : move b;  // note#m3@22: moved here
    let after = a;  // error#m3@17: 'a' used after move
}
