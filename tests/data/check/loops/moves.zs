// The body of a loop runs again from the flow it left: a value moved in it
// is used after the move by the next round. A round that ends in `break` or
// `return` does not go round again; one that ends in `continue` does. After
// the loop, a value moved in some round counts as moved.

struct Buffer {
    size: int;
}

func make() Buffer {
    return Buffer{size: 1};
}

func moved_each_round(a: Buffer, c: bool) {
    while c {
        let taken = move a;  // error@26: 'a' used after move  // note@13: moved here
    }
}

func read_then_moved(a: Buffer, c: bool) {
    while c {
        let read = a;  // error@20: 'a' used after move
        let taken = move a;  // note@13: moved here
    }
}

func moved_in_a_for_in(a: Buffer, n: int) {
    for i in 0..n {
        let taken = move a;  // error@26: 'a' used after move  // note@13: moved here
    }
}

func moved_in_a_counting_loop(a: Buffer, n: int) {
    for var i = 0; i < n; i++ {
        let read = a;  // error@20: 'a' used after move
        if i > 2 {
            let taken = move a;  // note@17: moved here
        }
    }
}

func moved_then_continue(a: Buffer, c: bool) {
    while c {
        if c {
            let taken = move a;  // error@30: 'a' used after move  // note@17: moved here
            continue;
        }
    }
}

func moved_then_break(a: Buffer, c: bool) {
    while c {
        let taken = move a;  // note#m1@13: moved here
        break;
    }
    let after = a;  // error#m1@17: 'a' used after move
}

func moved_then_return(a: Buffer, c: bool) {
    while c {
        let taken = move a;
        return;
    }
    let after = a;
}

func moved_in_some_round(a: Buffer, c: bool) {
    while c {
        if c {
            let taken = move a;  // error@30: 'a' used after move  // note@17: moved here  // note#m2@17: moved here
        }
    }
    let after = a;  // error#m2@17: 'a' used after move
}

func declared_in_the_round(c: bool) {
    while c {
        let fresh = make();
        let taken = move fresh;
    }
}

func moved_in_an_inner_loop(c: bool) {
    while c {
        let fresh = make();
        while c {
            let taken = move fresh;  // error@30: 'fresh' used after move  // note@17: moved here
        }
    }
}

func moved_in_a_lambda_in_a_loop(a: Buffer, c: bool) {
    while c {
        let f = func() {
            let inner = make();
            let taken = move inner;
        };
    }
}
