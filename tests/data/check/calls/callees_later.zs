// revision: later
// Call syntax whose callee only looks like a variant is a call: a
// capitalised parameter or local of function type, a method of a value,
// and a function brought in by import (the parser cannot see what an
// imported name is).

import { MakeTwice, Token } from "./lib/makers";

struct Factory {
    func Make(n: int) int {
        return n;
    }
}

func apply(F: func(n: int) int) int {
    return F(1);
}

func calls(factory: Factory) {
    let G: func(n: int) int = (n: int) => n + 1;
    let a: int = G(1);
    let b: int = factory.Make(2);
    let c: int = MakeTwice(3);
    let e: string = MakeTwice(5);  // error@21: cannot convert from int to string
    let f: int = MakeTwice(1, 2);  // error@18: wrong number of arguments for function call, expected 1, got 2
    let number = Token.Number(6);
    let word: Token = Word("w");
}

// A call that fails is reported once, however often its value is asked for.
func reported_once() {
    let bad = MakeTwice("x");  // error@25: cannot convert from string to int
    let again = bad;
    let f: int = Missing(1);  // error@18: undeclared identifier 'Missing'
}
