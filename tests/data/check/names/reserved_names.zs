// revision: later
// Names with two leading underscores belong to the standard library (our
// runtime declares some); user code may not declare them, and such a name
// stays undeclared. One leading underscore is an ordinary name.

let __hidden = 1;  // error@5: identifiers starting with '__' are reserved
func __helper() {}  // error@6: identifiers starting with '__' are reserved
struct __Box {}  // error@1: identifiers starting with '__' are reserved
let _single = 2;

func uses() {
    let a = _single;
    let b = __hidden;  // error@13: undeclared identifier '__hidden'
}
