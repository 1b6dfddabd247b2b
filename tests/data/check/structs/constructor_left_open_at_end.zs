// The text ends inside a constructor: it may set the other fields yet.
struct Point {
    x: int;
    y: int;

    func new(x: int) {
        this.x = x;  // error@58~3: unexpected end-of-file