// A place proved non-null (or of one variant or type) is used as its inner
// type without an unwrap. The narrowed name is an alias of the place: it
// owns nothing and cannot be moved from.

struct Buffer {
    text: string;
}

enum Message {
    Quit,
    Write { text: string; },
}

func need(n: int) {}
func need_buffer(b: Buffer) {}
func maybe() ?int {
    return 1;
}

func conditions(a: ?int, b: ?int) {
    let both = a != null && b != null && a + b > 0;
    let either = a == null || a > 0;
    if a != null {
        need(a);
    }
    if b == null {
        return;
    }
    need(b);
}

func bindings(flag: bool) {
    if let n = maybe() {
        need(n);
    }
}

func asserted(a: ?int) {
    assert(a != null);
    need(a);
}

// A variant without a payload narrows the subject too: the alias cannot be
// moved from there either.
func switched(m: Message) {
    switch m {
        Write => {
            let t: string = m.text;
        },
        Quit => {
            let quit = move m;  // error@24: cannot move from non-owning alias 'm'
        },
    }
}

func aliases(a: ?Buffer, m: Message) {
    if a != null {
        need_buffer(move a);  // error@21: cannot move from non-owning alias 'a'
    }
    switch m {
        Write => {
            let taken = move m;  // error@25: cannot move from non-owning alias 'm'
        },
        else => {}
    }
}
