// A borrow returned where no result takes it (the result type still being
// typed, or none written) was refused at the return or is the header's
// fault: it outlives nothing, and is not said again as a borrow that does
// not live long enough. A name typed so far that is a keyword (`in` on the
// way to `index`) is the name still being typed.

struct Shelf {
    items: Array<int>;

    func at(i: int)
        return &this.items[i];  // error@9: expected '{', got 'return'
    }

    func first() {
        return &this.items[0];  // error@16: cannot convert from &int to void
    }

    func last() & {  // error@19: expected type identifier, got '{'
        return &this.items[this.items.len() - 1];
    }

    func in  // error@10: expected an identifier, got 'in'
        return &this.items[0];
    }

    func index(in  // error@16: expected an identifier, got 'in'
        return &this.items[0];
    }

    func len() int {
        return this.items.len();
    }
}

func count(shelf: &Shelf) int {
    return shelf.len();
}
