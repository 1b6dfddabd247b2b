// Console output.

extern "C" {
    // Writes `format` with each "{}" replaced by the text of the next
    // argument, then a newline when `newline` is set.
    func __zk_write(format: string, args: &[any], newline: bool);
}

// Prints `format` to standard output, each "{}" replaced by the text of the
// next argument, followed by a newline.
export func println(format: string, ...args: any) {
    __zk_write(format, args, true);
}
