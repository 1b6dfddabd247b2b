// The text ends with a method's header: its body may follow.
struct Ticker {
    n: int;

    mut func tick(step: int)  // error@67~3: unexpected end-of-file