// A header deleted above its lines leaves its "}" (`if n > 0 {` gone, its
// body and "}" still there): in a body whose braces do not pair, a "}" alone
// on its line, deeper than its block's own line and above the "}" at that
// line's column, is the one message; the block goes on to its own "}".

enum Token {
    Word(string),
    Number(int),
    End,
}

struct Entry {
    postings: Array<int>;
    words: int = 0;

    mut func add(doc: int) {
        let n = this.postings.len();
            this.postings[n - 1] = doc;
            return;
        }  // error@9: unexpected '}'
        this.postings.push(doc);
    }

    mut func count(t: &Token) {
        switch t {
            Word(w) => {},
            Number(n) => {
                    this.words += n;
                }  // error@17: unexpected '}'
            },
            else => {}
        }
        this.words++;
    }

    func total() int {
        return this.postings.len() + this.words;
    }
}
