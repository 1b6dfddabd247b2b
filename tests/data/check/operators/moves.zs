// `move` sinks its operand's variable: a second move of it, or a read after
// it, is reported in systems mode. `&mut` resolves its operand as written
// without marking the statements after it.

struct Buffer {
    size: int;
}

func twice(a: Buffer) {
    let first = move a;  // note#m1@9: moved here
    let second = move a;  // error@18: 'a' used after move  // error#m1@23: 'a' used after move
}

func borrow_then_read(a: Buffer, b: Buffer) {
    let taken = move a;  // note#m2@9: moved here
    var other = b;
    &mut other;
    let after = a;  // error#m2@17: 'a' used after move
}

func places(n: int) {
    let literal = move 1;
    let sum = move (n + 1);  // error@15: cannot take reference of unaddressable value
    let by_ref = &move n;
    let by_ref_literal = &move 2;
}
