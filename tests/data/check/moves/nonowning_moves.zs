// revision: later
// A value reached through a borrowed reference cannot be moved out: not a
// field of a `&` or `&mut` parameter, not through a dereference, not an
// element an index method lends. What a function owns, or holds by an
// owning `&move` reference, moves.

import { Index } from "std/ops";

struct Inner {
    text: string;
}

struct Holder {
    inner: Inner;
    name: string;
}

struct Shelf {
    items: Inner;

    impl Index<int, Inner> {
        func index(at: int) &Inner {
            return &this.items;
        }
    }
}

func moves(shared: &Holder, unique: &mut Holder, deref: &Holder, owned: Holder, shelf: Shelf,
           handed: &move Holder, kept: Holder) {
    let a = move shared.name;  // error@13: cannot move out of a non-owning reference
    let b = move unique.inner.text;  // error@13: cannot move out of a non-owning reference
    let c = move (*deref).inner;  // error@13: cannot move out of a non-owning reference
    let d = move shelf[0];  // error@13: cannot move out of a non-owning reference
    let e = move owned.name;
    let f = move handed.name;
    let g = move (kept.inner);
}

func consume(inner: Inner) {}

// A move refused that way moves nothing: what the reference reaches is
// still there to use, and the one message is the refusal.
func refused(queue: &mut Holder, spare: Inner) int {
    let a = move queue.name;  // error@13: cannot move out of a non-owning reference
    consume(move queue.inner);  // error@13: cannot move out of a non-owning reference
    var held = spare;
    held = move queue.inner;  // error@12: cannot move out of a non-owning reference
    let pair = (move queue.inner, 1);  // error@17: cannot move out of a non-owning reference
    return queue.name.len() + queue.inner.text.len();
}
