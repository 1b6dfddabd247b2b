// A receiver that failed was reported where it failed: the access, and a
// chain of accesses on it, add nothing.

import { helper } from "./absent";  // error: module './absent' not found
import gone from "./nowhere";  // error: module './nowhere' not found

func use() {
    let a = helper.value;
    let b = helper.value.deeper;
    let c = gone.value;
    let d = gone.value.deeper;
    let e = undeclared.value.deeper;  // error@13: undeclared identifier 'undeclared'
}
