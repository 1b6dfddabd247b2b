// A symbol imported from a module that was not found is reported once, at
// the import: calling it adds nothing and gives no type.

import { helper } from "nowhere";  // error@1: module 'nowhere' not found

func use_it() {
    helper(1);
    let result = helper("any", 2);
    let n: string = result;
}
