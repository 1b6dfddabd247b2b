// Key-value construction needs a `KvInit` implementation.

struct Plain {
    count: int = 0;
}

func build() {
    let plain = Plain{"a": 1};  // error@17: type 'Plain' does not support key-value initialization (missing KvInit implementation)
}
