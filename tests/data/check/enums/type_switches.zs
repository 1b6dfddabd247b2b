// revision: earlier
// Type switches: the subject is a reference to an interface and the
// clauses are types implementing it.

interface Named {
    func name() string;
}

struct Dog {
    impl Named {
        func name() string {
            return "dog";
        }
    }
}

struct Rock {}

func kinds(n: &Named, count: int) int {
    let kind = switch n.(type) {
        &Dog => 1,
        &Rock => 2,  // error@9: type '&Rock' does not implement interface 'Named'
        else => 0,
    };
    switch count.(type) {  // error@12: type switch requires an interface reference
        int => {},
        else => {}
    }
    return kind;
}
