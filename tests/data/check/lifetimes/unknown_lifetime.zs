// A lifetime named in a type or a bound must be one the signature, the
// struct or the language declares.

func view<'a>(x: &'a int, y: &'b int) {}  // error: unknown lifetime 'b'

func bounded<'a: 'c>(x: &'a int) {}  // error: unknown lifetime 'c'

func outlives_static<'a: 'static>(x: &'a int, y: &'static int) &'static int {
    return y;
}

func items<T: 'd>(x: T) {}  // error: unknown lifetime 'd'

struct Holder<'h> {
    item: &'h int;
    other: &'k int;  // error: unknown lifetime 'k'

    func pass(x: &'h int) &'h int {
        return x;
    }

    func own() &'this int {
        return this.item;
    }
}

struct Bounded<'a: 'z> {  // error: unknown lifetime 'z'
    item: &'a int;
}

func wrap<'a>(x: &'a int) Holder<'a> {
    return Holder<'q>{item: x, other: x};  // error: unknown lifetime 'q'
}

// A body names the lifetimes of the function it is in.
func first<'a>(items: &'a [int]) &'a int {
    let view: &'a [int] = items;
    let other: &'e int = &view[0];  // error: unknown lifetime 'e'
    return &items[0];
}
