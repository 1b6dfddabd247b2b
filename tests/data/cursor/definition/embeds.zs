// Embedding a struct or an interface declares no name of its own: the
// cursor on the embedded type asks about that type.
struct Base {
    x: int;
}

interface Named {
    func name() string;
}

interface Labelled {
    ...$2Named;
    func label() string;
}

struct Derived {
    ...$1Base;
    y: int;
}

//= 1: {"file": "/main.zs", "line": 2, "character": 0}
//= 2: {"file": "/main.zs", "line": 6, "character": 0}
