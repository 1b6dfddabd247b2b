// Local declarations: a type written, inferred, or both; each fault is
// reported once.

interface Shape {
    func area() int;
}

func locals(shape: &Shape) {
    let inferred = 42;
    let written: int64 = 42;
    let both: int8 = inferred;  // error@22: conversion from int to int8 requires an explicit cast
    let later: int = undefined;
    var counter: int;  // error@9: variable 'counter' must be initialized at declaration
    let copy = counter;
    let by_value: Shape = undefined;  // error@9: interface type 'Shape' cannot be used directly; use '&Shape' instead
    let by_ref: &Shape = shape;
}

// A type that could not be read leaves nothing more to report.
func unreadable() {
    let a: Nowhere = 1;  // error@12: undeclared identifier 'Nowhere'
    let b: int8 = a;
}

enum Step {
    Done(int),
    Again,
}

func nothing() {}

// A local of type void is reported where it is declared; its uses (a switch
// over it, an operand, an argument) say nothing more.
func void_local(take: func(n: int) int) int {
    let got = nothing();  // error@9: cannot declare variable of type void
    let n = switch got {
        Done(v) => v,
        Again => 0
    };
    return take(got) + got;
}
