// A struct with a constructor is built by calling it with the positional
// items; a private constructor is called only from the struct's own code.

struct Point {
    x: int;
    y: int;

    func new(x: int, y: int) {
        this.x = x;
        this.y = y;
    }
}

struct Secret {
    value: int;

    private func new() {
        this.value = 0;
    }

    static func make() Secret {
        return Secret{};
    }
}

func build() {
    let p = Point{1, 2};
    let q: Point = {3, 4};
    let few = Point{1};  // error@15: wrong number of arguments for function call, expected 2, got 1
    let wrong = Point{1, "y"};  // error@26: cannot convert from string to int
    let hidden = Secret{};  // error@18: private member 'new' is not accessible from this scope
    let boxed = new Point{5, 6};
    let typed: &move Point = new {7, 8};
    let plain: Point = new {7, 8};  // error@24: cannot infer type for construct expression
}
