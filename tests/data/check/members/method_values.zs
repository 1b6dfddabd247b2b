// A method named without its call is a function value whose parameters are
// the method's: a binding of the same name around it is not one of them.

enum Request {
    Fetch(string),
    Drop,
}

struct Store {
    base: int;

    func get(id: int) int {
        return this.base + id;
    }

    func serve(request: Request) int {
        return switch request {
            Fetch(id) => {
                let lookup = this.get;
                lookup(id.len())
            },
            Drop => 0,
        };
    }

    func first(ids: ?string) int {
        if let id = ids {
            let lookup = this.get;
            return lookup(id);  // error@27: cannot convert from string to int
        }
        return 0;
    }
}
