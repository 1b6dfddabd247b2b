// Imports that lead nowhere are reported at the import, once; the names they
// bring in are then used without further reports.

import { Square } from "./nope";  // error@1: module './nope' not found
import { helper } from "acme/util/x";  // error@1: cannot import module 'acme/util/x' directly from package 'acme/util'; import the package instead
// Imports still being typed: the missing path is the one message, and no
// module is looked for under the token in its place.
import { Hexagon } from ;  // error@25: expected string literal, got ';'
import ;  // error@8: expected identifier, '*', '{', or module path in import declaration
// A module built from a C header is named by its virtual path.
extern "C" {
    import { counter_reset, Circle } from "lib/counter.h";  // error@14: symbol 'counter_reset' not found in module '<virtual:lib/counter.h>'  // error@29: symbol 'Circle' not found in module '<virtual:lib/counter.h>'
}

func use_them(square: Square) {
    let side: string = square.side;
    helper(1);
    let c = Circle{};
}
