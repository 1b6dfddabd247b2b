// A module-level declaration still being typed: what it lacks is said where
// it is declared, once, however often the functions below read it; the
// next function is not its value.
const WIDTH: int;  // error@7: const 'WIDTH' cannot be evaluated at compile time; use 'let' for runtime-initialized values
const HEIGHT  // error@7: missing type declaration for variable 'HEIGHT'
let DEPTH: int;  // error@5: variable 'DEPTH' used before initialized
const SCALE =
func area() int {  // error@1: unexpected 'func'
    return WIDTH * HEIGHT + DEPTH * SCALE + WIDTH + DEPTH;
}
