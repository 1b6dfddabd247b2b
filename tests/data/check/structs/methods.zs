// Methods declared in a struct: their modifiers, and `this` inside their
// bodies.

struct Counter {
    count: int;

    func new(start: int) {
        this.count = start;
    }

    mut func reset() {
        let me = this;
    }

    mut static func make() {}  // error: 'mut' can only be applied to instance methods that mutate 'this'

    static func zero() int {
        let me = this;  // error@18: 'this' cannot be used in static methods; use 'This' for the type instead
        let kind: This = undefined;
        return 0;
    }

    func total() int {
        return y;  // error@16: undeclared identifier 'y'
    }

    func pick() {
        @[if(platform.unix)] {
            let a: uint8 = 300;  // error@28: literal 300 does not fit in uint8
        }
        @[if(platform.windows)] {
            let b: uint8 = 300;
        }
    }

    func limit() int {
        let wide: int64 = 5;
        let narrow: int32 = wide;  // error@29: conversion from int64 to int32 requires an explicit cast
        return 0;
    }
}

struct Factory {
    static func new() {}  // error: static 'new' is not allowed; use 'func new' for constructors
}

interface Shape {
    func area() int;
    mut func grow();  // error: 'mut' is only applicable for functions with a body
}

func outside() {
    let me = this;  // error@14: 'this' keyword can only be used in a method scope
}

struct Square {
    side: int;

    impl Shape {
        func area() int {
            return side_count;  // error@20: undeclared identifier 'side_count'
        }

        mut func grow() {
            let me = this;
        }
    }
}
