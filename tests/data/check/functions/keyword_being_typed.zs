// A keyword misspelt or being typed where a declaration begins (`fun` for
// `func`, `mu` on the way to `mut`): one message at the word, and the
// declaration after it is declared and checked as written.
interface Job {
    fun run(now: int) int;  // error@5: expected 'KW_FUNC', got 'fun'
    func name() string;
}

struct Counter {
    count: int;
    privat limit: int;  // error@5: unexpected 'privat'

    fun left() int {  // error@5: expected 'KW_FUNC', got 'fun'
        return this.limit - this.count;
    }

    mu func bump() int {  // error@5: unexpected 'mu'
        return this.count + 1;
    }

    impl Job {
        fun run(now: int) int {  // error@9: expected 'KW_FUNC', got 'fun'
            return now + this.count;
        }

        func name() string {
            retur "counter";  // error@19: expected '}', got '"counter"'
        }
    }
}

fun twice(n: int) int {  // error@1: expected 'KW_FUNC', got 'fun'
    return n * 2;
}

func total(c: &Counter) int {
    return twice(c.run(c.bump() + c.left()));
}
