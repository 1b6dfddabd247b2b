// Systems mode: a value moved away cannot be read again. Each later read
// is reported once, with a note at the place the value went.

struct Buffer {
    text: string;
}

func take(b: Buffer) {}
func look(b: &Buffer) {}
func make() Buffer {
    return Buffer{ text: "x" };
}

func into_variable(a: Buffer) {
    let b = move a;  // note#m1@9: moved here
    let c = a;  // error#m1@13: 'a' used after move
}

func into_argument(a: Buffer) {
    take(move a);  // note#m2@5: moved here
    look(&a);  // error#m2@11: 'a' used after move
}

func into_assignment(a: Buffer) {
    var b = make();  // note#m3@9: moved here
    b = move a;
    let c = a;  // error#m3@13: 'a' used after move
}

// A second move reports the read of the name and the move itself.
func moved_twice(a: Buffer) {
    let b = move a;  // note#m4@9: moved here
    let c = move a;  // error@13: 'a' used after move  // error#m4@18: 'a' used after move
}

func moved_in_both_branches(a: Buffer, flag: bool) {
    if flag {
        let b = move a;
    } else {
        let c = move a;  // note#m5@13: moved here  // note#m6@13: moved here
    }
    let d = a;  // error#m5@13: 'a' used after move
    look(&a);  // error#m6@11: 'a' used after move
}

func read_in_loop(a: Buffer, flag: bool) {
    let b = move a;  // note#m7@9: moved here
    while flag {
        let c = a;  // error#m7@17: 'a' used after move
    }
}

func moved_by_reference(s: string) {
    let r = &move s;  // note#m8@9: moved here
    let t = s;  // error#m8@13: 's' used after move
}

func not_a_place() {
    let b = move make();  // error@13: cannot take reference of unaddressable value
}

func moved_then_returned(a: Buffer, flag: bool) Buffer {
    if flag {
        return move a;
    }
    return a;
}
