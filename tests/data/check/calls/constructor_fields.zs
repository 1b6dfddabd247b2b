// A constructor call on a field inside `new` initialises that field; a
// constructor call on anything else initialises every field of the struct
// the constructor belongs to.

struct Inner {
    value: int;

    mut func new(value: int) {
        this.value = value;
    }
}

struct Outer {
    inner: Inner;
    other: Inner;

    mut func new() {
        this.inner.new(1);
        this.other.new(2);
    }
}

func build(target: Inner) {
    // Outside the struct a constructor is not reached through a value.
    target.new(3);  // error@11: 'new' cannot be called via dot syntax
    target.new();  // error@11: 'new' cannot be called via dot syntax
}
