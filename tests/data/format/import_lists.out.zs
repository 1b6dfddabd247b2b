// A wrapped import list ends on its path's line: the blank lines after it are
// the source's, whatever the length of the list.
import {
    alpha_function_name,
    beta_function_name,
    gamma_function_name,
    delta_function_name,
    epsilon_function_name
} from "./some/module/path";
import "./lib" as lib;
// Everything of a module, into this one's import scope: the "*" stays.
import * from "./shapes";

import {one, two} from "./numbers";
func main() {}

interface Named {
    func name() string;
}

// An implement block ends its own line inside a struct.
struct Tagged {
    tag: string;

    impl Named {}
    // a trailing comment moves to its own line
    impl Named {
        func name() string {
            return this.tag;
        }
    }

    count: int;
}
