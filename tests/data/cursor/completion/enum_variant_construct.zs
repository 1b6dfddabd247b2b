// Constructing a variant that carries fields offers the fields it declares:
// the storage every value of the enum holds (its discriminator, its payload
// block) is set by the construct itself. A field name being typed, which
// the construct cannot be checked with, is read from the text.
enum State {
    Idle,
    Connecting {
        attempt: int;
        deadline_ms: int64;
    },
}

func dial(attempt: int) State {
    let first = State.Connecting{$1};
    let next = State.Connecting{attempt: attempt + 1, $2};
    let again = State.Connecting{attempt:$3};
    let typed = State.Connecting{at$4: 1};
    let later = State.Connecting{attempt: 1, de$5
    return first;
}

//= 1: {"items": [{"label": "attempt", "kind": "Field", "detail": "int", "insertText": "attempt: "}, "deadline_ms"]}
//= 2: {"items": [{"label": "deadline_ms", "insertText": "deadline_ms: "}]}
//= 3: {"items": [{"label": "attempt", "insertText": "attempt"}]}
//= 4: {"items": [{"label": "attempt", "insertText": "attempt: "}, "deadline_ms"]}
//= 5: {"items": ["deadline_ms"]}
