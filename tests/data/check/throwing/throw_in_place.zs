// An error built in place is thrown by reference.

struct FetchError {
    url: string;
    status: int;

    impl Error {
        func message() string {
            return this.url;
        }
    }
}

func fetch(url: string, status: int) {
    if status != 200 {
        throw &FetchError{url: url, status: status};
    }
    throw &FetchError{
        url: "fallback",
        status: 0,
    };
}

// What `&T{...}` builds is the struct itself: its fields are checked as in
// any construction.
func incomplete() {
    throw &FetchError{url: "partial"};  // error@11: missing field 'status' in construction of 'FetchError'
}
