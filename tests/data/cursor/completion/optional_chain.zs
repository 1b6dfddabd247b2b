// After "?." the members are those of what the optional holds, while the
// member is typed, before a call and with the line still open.
struct Meter {
    value: int;

    func read() int {
        return this.value;
    }
}

func poll(maybe: ?Meter) {
    let a: ?int = maybe?.$1read();
    let b: ?int = maybe?.re$2;
    let c = maybe?.$3
    let d = 1;
}

//= 1: {"items": ["value", "read"]}
//= 2: {"items": ["value", "read"]}
//= 3: {"items": ["value", "read"]}
