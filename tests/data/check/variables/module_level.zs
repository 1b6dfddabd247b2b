// Module-level declarations: `let` and `const` are accepted, `var` is
// refused once, where it is declared.

let answer = 42;
const limit = 10;
const derived = limit + 2;
var counter = 0;  // error@5: global variables are not supported; use 'let' or 'const' for module-level declarations
const from_let = answer;  // error@7: const 'from_let' cannot be evaluated at compile time; use 'let' for runtime-initialized values
let nothing: void;  // error@5: cannot declare variable of type void
let small: uint8 = 1000;  // error@20: literal 1000 does not fit in uint8

func compute() int {
    return answer;
}

// An initialiser is read where it stands: it sees the functions declared
// above it, and a call runs only when the program does.
let runtime_value = compute();
const from_call = compute();  // error@7: const 'from_call' cannot be evaluated at compile time; use 'let' for runtime-initialized values
let too_early = later();  // error@17: undeclared identifier 'later'

func later() int {
    return 1;
}
