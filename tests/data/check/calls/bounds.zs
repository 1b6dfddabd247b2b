// Trait bounds of type parameters are checked against the type arguments,
// written or inferred.

import { Copy } from "std/ops";

interface Named {
    func name() string;
}

func duplicate<T: Copy>(value: T) {}

func greet<T: Named>(value: T) {}

func unbounded<T: Missing>(value: T) {}  // error@19: undeclared identifier 'Missing'

func bounds() {
    duplicate(1);
    duplicate<string>("s");
    greet(1);  // error@5: Type 'int' does not satisfy trait bound 'Named'
    greet<string>("s");  // error@5: Type 'string' does not satisfy trait bound 'Named'
    unbounded(1);
}
