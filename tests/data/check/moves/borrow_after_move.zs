// A reference that borrows a moved value cannot be used after the move;
// a reference whose last use comes before the move is fine.

struct Buffer {
    text: string;
}

func look(b: &Buffer) {}

func borrowed_then_moved(a: Buffer) {
    let r = &a;
    let b = move a;  // note#moved@9: moved here
    look(r);  // error#moved@10: 'a' used after move  // note@10: referenced here
}

func used_before_the_move(a: Buffer) {
    let r = &a;
    look(r);
    let b = move a;
}
