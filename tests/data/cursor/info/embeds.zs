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

//= 1: "(struct) Base: Base"
//= 2: "(struct) Named: Named"
