// revision: earlier
// A variant built by its bare name where its enum is expected, with a field
// name being typed: the variant's fields are offered.
enum Shape {
    Circle { radius: int; },
    Empty,
}

func build() {
    let bare: Shape = Circle{ra$1: 2};
}

//= 1: {"items": [{"label": "radius", "insertText": "radius: "}]}
