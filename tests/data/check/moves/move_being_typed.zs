// revision: later
// A member still to be typed after `move` is one message, for the name:
// the move of what failed is no refused move.

struct Inner {
    text: string;
}

struct Holder {
    inner: Inner;
    name: string;
}

func consume(inner: Inner) {}

func typing_a_move(queue: &mut Holder) int {
    let a = move queue.
    consume(move (queue.inner));  // error@5: expected an identifier, got 'consume'  // error@13: cannot move out of a non-owning reference
    return queue.name.len();
}
