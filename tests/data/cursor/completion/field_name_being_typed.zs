// A field name being typed where a field initialiser already stands
// (`{le: 1}`), which the construct cannot be checked with: the fields of
// the type its text names are offered all the same, for a generic struct,
// a struct with lifetime arguments and a variant named through its enum.
struct Page<T> {
    left: int;
    item: T;
}

struct Holder<'a> {
    item: &'a int;
    other: &'a int;
}

enum Shape {
    Circle { radius: int; },
    Rect { width: int; height: int; },
}

func build<'q>(x: &'q int) {
    let page = Page<int>{le$1: 1, item: 2};
    let held = Holder<'q>{it$2: x, other: x};
    let rect = Shape.Rect{width: 1, he$3: 2};
}

//= 1: {"items": [{"label": "left", "insertText": "left: "}]}
//= 2: {"items": ["item"]}
//= 3: {"items": ["height"]}
