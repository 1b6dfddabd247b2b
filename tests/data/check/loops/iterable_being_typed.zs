// A loop's iterable still being typed with its subscript to come
// (`for p in this.entries[` above the body's lines): the missing "]" is the
// one message; the body stays the loop's, and what the iterable will be is
// not known yet. So for a condition whose subscript's "]" is missing.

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

    func first(doc: int) int {
        let e = this.entries[
        return e.postings.len() + doc;  // error@9: expected ']', got 'return'
    }
}
