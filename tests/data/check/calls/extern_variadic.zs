// A C-variadic extern function checks its fixed parameters; what it takes
// beyond them is passed unchecked.

extern "C" {
    func c_log(level: int, ...) int;
}

func logging() {
    c_log();  // error@5: wrong number of arguments: expected at least 1, got 0
    c_log(1);
    c_log(1, "text", 2.5, true);
    c_log("one");  // error@11: cannot convert from string to int
    let written: int = c_log(2, 3);
}
