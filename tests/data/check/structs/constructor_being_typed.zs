// The constructor's header being typed above its body (`func`, `func ne`):
// the body may write `this`, and a construction does not want the fields it
// gives.
struct Book {
    title: string;
    pages: int;

    func
        this.title = "";  // error@9: expected an identifier, got 'this'
        this.pages = 0;
    }
}

struct Shelf {
    books: Array<Book>;
    size: int;

    func ne
        this.books = [];  // error@9: expected '(', got 'this'
        this.size = 0;
    }
}

func build() int {
    let b = Book{};
    let s = Shelf{};
    return b.pages + s.size;
}
