// Imports that lead nowhere are reported at the import, once; the names they
// bring in are then used without further reports.

import { Square } from "./nope";  // error@1: module './nope' not found
import { helper } from "acme/util/x";  // error@1: cannot import module 'acme/util/x' directly from package 'acme/util'; import the package instead
// A module built from a C header is named by its virtual path.
extern "C" {
    import { counter_reset, Circle } from "lib/counter.h";  // error@14: symbol 'counter_reset' not found in module '<virtual:lib/counter.h>'  // error@29: symbol 'Circle' not found in module '<virtual:lib/counter.h>'
}

func use_them(square: Square) {
    let side: string = square.side;
    helper(1);
    let c = Circle{};
}
