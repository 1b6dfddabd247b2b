// A moved variable cannot be read again in systems mode.

struct Buffer {
    size: int;
}

func moves(a: Buffer, b: Buffer) {
    let taken = move a;  // note#m1@9: moved here
    let again = a;  // error#m1@17: 'a' used after move
    let kept = b;
    let first = move b;
}
