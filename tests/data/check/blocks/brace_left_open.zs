// A header typed with its "{" above the last lines of a body, its "}"
// still to come: the "}" left of its line is the body's, one message
// there, and the methods after it stay the struct's.
interface Job {
    func name() string;
    func run(now: int) int;
}

struct Counter {
    label: string;
    count: int = 0;

    impl Job {
        func name() string {
            if this.count > 0 {
            return this.label;
        }  // error@9: expected '}', got '}'

        func run(now: int) int {
            return now + this.count;
        }
    }
}

func total(jobs: &Counter, n: int) int {
    let sum = count(func(x: int) bool {
        if x > n {
        return x > 0;
    });  // error@5: expected '}', got '}'
    return jobs.run(sum);
}

func count(keep: func(x: int) bool) int {
    return keep(1) ? 1 : 0;
}

enum Kind {
    A,
    B,
}

// In a switch arm's block: the one message, and no missing value for the
// switch, whose arm's value is in the block left open.
func pick(n: int, k: Kind) int {
    return switch k {
        A => {
            if n > 0 {
            n + 1
        },  // error@9: expected '}', got '}'
        B => 0
    };
}
