// Type arguments of generic structs: counts with defaults and variadic
// parameters, bounds, copyability, and what cannot take arguments.

import { NoCopy } from "std/ops";

interface Shape {
    func area() int;
}

struct Square {
    side: int;

    impl Shape {
        func area() int {
            return this.side;
        }
    }
}

struct Foo {
    x: int;
}

struct Unique {
    impl NoCopy {}
}

struct Pair<T, U> {
    first: T;
    second: U;
}

struct Keyed<K, V = int> {
    key: K;
    value: V;
}

struct Shapes<S: Shape> {
    item: S;
}

struct Holder<T> {
    item: T;
}

struct Listed<Head, ...Rest> {
    head: Head;
    rest: Rest;
}

func counts(p: Pair<int, string>, k: Keyed<bool>, kk: Keyed<bool, string>) {
    let first: int = p.first;
    let value: int = k.value;
    let other: string = kk.value;
    let wrong: int = p.second;  // error@23: cannot convert from string to int
}

func wrong_counts() {
    let a: Pair<int, string, bool> = undefined;  // error@12: wrong number of type arguments for Pair<T,U>, expected 2, got 3
    let b: Pair<int> = undefined;  // error@12: wrong number of type arguments for Pair<T,U>, expected 2, got 1
    let c: Keyed<> = undefined;  // error@12: wrong number of type arguments for Keyed<K,V>, expected 2, got 0
    let d: Listed<> = undefined;  // error@12: wrong number of type arguments for Listed<Head,...Rest>, expected 1, got 0
    let e: Foo<int> = undefined;  // error@12: cannot instantiate non-generic type 'Foo' with type arguments
    let f: int = a.first + b.first + c.key + d.head + e.x;
}

func bounds(good: Shapes<Square>) {
    let bad: Shapes<Foo> = undefined;  // error@14: Type 'Foo' does not satisfy trait bound 'Shape'
    let held: Holder<Unique> = undefined;  // error@15: type 'Unique' cannot be copied (implements ops.NoCopy)
    let area: int = good.item.area();
}

func variadic(one: Listed<int>, three: Listed<int, bool, byte>) {
    let head: int = one.head;
    let rest: Tuple<bool, byte> = three.rest;
    let wrong: Tuple<bool, int> = three.rest;  // error@40: cannot convert from Tuple<bool, byte> to Tuple<bool, int>
}
