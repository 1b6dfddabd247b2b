// A loop's iterable still being typed with its subscript to come
// (`for p in this.entries[` above the body's lines): the missing "]" is the
// one message; the body stays the loop's, and what the iterable will be is
// not known yet. So for a condition whose subscript's "]" is missing. A
// loop whose header is still being typed may yet declare the names its body
// reads; a whole one still reports them.

struct Posting {
    doc: int;
}

struct Entry {
    postings: Array<Posting>;
}

struct Index {
    entries: Array<Entry>;

    func hits(doc: int) int {
        var n = 0;
        for p in this.entries[
            if p.doc == doc {  // error@13: expected ']', got 'if'
                n++;
            }
        }
        return n;
    }

    func some(doc: int) bool {
        if this.entries[doc
            return true;  // error@13: expected ']', got 'return'
        }
        return false;
    }

    func filled() int {
        var n = 0;
        for var
            if this.entries[i].postings.len() > 0 {  // error@13: expected an identifier, got 'if'
                n++;
            }
        }
        for e in this.entries {
            n += j;  // error@18: undeclared identifier 'j'
        }
        return n;
    }

    func docs() int {
        var n = 0;
        for in  // error@13: expected an identifier, got 'in'
            n += index;
        }
        return n;
    }

    func first(doc: int) int {
        let e = this.entries[
        return e.postings.len() + doc;  // error@9: expected ']', got 'return'
    }
}
