// Module-level declarations: `let` and `const` are accepted, `var` is
// refused once, where it is declared.

let answer = 42;
const limit = 10;
var counter = 0;  // error@5: global variables are not supported; use 'let' or 'const' for module-level declarations
