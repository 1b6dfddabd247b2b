// revision: later
// Type switches written with `typeof` in the later revision.

interface Named {
    func name() string;
}

struct Rock {}

func kinds(n: &Named, count: int) {
    switch typeof n {
        &Rock => {},  // error@9: type '&Rock' does not implement interface 'Named'
        else => {}
    }
    switch typeof count {  // error@19: type switch requires an interface reference
        int => {},
        else => {}
    }
}
