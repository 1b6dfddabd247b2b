interface Job {
    func name() string;
    func run() int;
}

// The text ends among a struct's members, inside an implementation: more
// members may come, so no interface method is demanded yet, and a method
// not written yet is not said missing.
struct Counter {
    label: string;
    limit: int = 0;

    impl Job {
        func name() string {
            return this.label + this.suffix();
        }  // error@48~3: unexpected end-of-file