// Imports that lead nowhere are reported at the import, once; the names they
// bring in are then used without further reports.

import { Square } from "./nope";  // error@1: module './nope' not found
import { helper } from "acme/util/x";  // error@1: cannot import module 'acme/util/x' directly from package 'acme/util'; import the package instead
import { Circle } from "./lib/shapes";  // error@10: symbol 'Circle' not found in module './lib/shapes'
import { round* } from "./lib/shapes";  // error@10: symbol 'round*' not found in module './lib/shapes'

func use_them(square: Square) {
    let side: string = square.side;
    helper(1);
    let c = Circle{};
}
