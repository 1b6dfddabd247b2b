// A bound or an implemented interface that failed where it is written (an
// undeclared name, an argument that failed) may be the one that gives what
// is asked of the type later: a member, a construction, a bound of a call.
// Only the name that failed is reported.

import { KvInit, ListInit, NoCopy } from "std/ops";

interface Shape {
    func area() int;
}

interface Make {
    func new(seed: int);
}

func measure<S: Shap>(shape: &S) int {  // error@17: undeclared identifier 'Shap'
    return shape.area();
}

func fresh<T: Constructs>() T {  // error@15: undeclared identifier 'Constructs'
    return T{};
}

func seeded<T: Mak>() T {  // error@16: undeclared identifier 'Mak'
    return T{3};
}

func consume<T: NoCopy>(value: T) {}

func forward<T: NoCpy>(value: T) {  // error@17: undeclared identifier 'NoCpy'
    consume(move value);
}

struct Table {
    count: int = 0;

    impl KvInit<strng, int> {  // error@17: undeclared identifier 'strng'
        mut func kv_init(key: string, value: int) {
            this.count += value;
        }
    }
}

struct Bag {
    count: int = 0;

    impl ListInt<int> {  // error@10: undeclared identifier 'ListInt'
        mut func list_init(...items: int) {
            this.count = items.len();
        }
    }
}

func build() int {
    let table = Table{"a": 1};
    let bag = Bag{1, 2, 3};
    return table.count + bag.count;
}

// A field whose type failed is not compared with the field it spreads into.
struct Pair {
    a: int;
    b: int;
}

struct Loose {
    a: integer;  // error@8: undeclared identifier 'integer'
    b: int;
}

func spread(l: Loose) Pair {
    return Pair{...l};
}

// A result type that failed leaves the type parameters as the arguments give
// them.
struct Box<T> {
    value: T;
}

func unbox<T>(b: Box<Box<T>>) Tee {  // error@31: undeclared identifier 'Tee'
    return unbox(b);
}

enum Light {
    Red,
    Green,
}

// A bare name where the type expected failed is most likely its variant.
func light() {
    let l: Lite = Red;  // error@12: undeclared identifier 'Lite'
}
