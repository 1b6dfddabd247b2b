// A type parameter is built without items only through a bound whose
// constructor takes none.

import { Construct } from "std/ops";

interface Make {
    func new(seed: int);
}

func fresh<T: Construct>() T {
    return T{};
}

func seeded<T: Make>() T {
    return T{3};
}

func bare<T>() T {
    return T{};  // error@12: cannot default-construct 'T': type parameter requires 'Construct' bound
}

func expected<T>() {
    let value: T = {};  // error@20: cannot default-construct 'T': type parameter requires 'Construct' bound
}

func unbuilt<T>() T {
    return T{1};  // error@12: wrong number of arguments for function call, expected 0, got 1
}

func same<T>(value: T) T {
    return value;
}

func inferred() {
    let nothing = same({});  // error@24: cannot infer type for construct expression
    let number: int = same({});
}
