// A header whose keyword is misspelt (a word and a value after it, the line
// ending with "{"): one message at the word, and the header is read as the
// one it stands for (a switch when its body's first line is an arm, else a
// loop for a word beginning with "w", else an `if`), so that its body and
// the lines after it are checked as usual.
enum Light {
    Red,
    Green,
}

func wait(n: int) int {
    var left = n;
    whil left > 0 {  // error@5: unexpected 'whil'
        let shown: string = left;  // error@29: cannot convert from int to string
        left--;
        if left == 1 {
            break;
        }
    }
    i left == 0 {  // error@5: unexpected 'i'
        return 1;
    }
    let after: string = left;  // error@25: cannot convert from int to string
    return 0;
}

func next(l: Light) Light {
    swich l {  // error@5: unexpected 'swich'
        Red => {
            return Green;
        },
        Green => {
            let wrong: string = l;  // error@33: cannot convert from Light.Green to string
            return Red;
        },
    }
}

// So is `unsafe` before its block's "{": the block is unsafe.
extern "C" {
    func free(block: *void);
}

func release(p: *byte) {
    unsaf {  // error@5: unexpected 'unsaf'
        free(p as *void);
    }
    let after: string = 1;  // error@25: cannot convert from int to string
}

// And `impl` before the interfaces a struct implements: the block is read,
// so the struct implements them.
struct Failure {
    reason: string;

    imp Error {  // error@5: unexpected 'imp'
        func message() string {
            return this.reason;
        }
    }
}

func fail() {
    throw new Failure{reason: "no"};
}
