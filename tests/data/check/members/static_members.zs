// Members named through a type: static methods, also of a generic struct,
// whose type is then generic over the struct's parameters.

struct Factory {
    static func make() int {
        return 0;
    }

    func instance_only() {}
}

struct Box<T> {
    value: T;

    static func wrap(v: T) int {
        return 0;
    }
}

func statics() {
    let make: string = Factory.make;  // error@31: cannot convert from func() int to string
    let wrap: string = Box.wrap;  // error@27: cannot convert from func(T) int to string
    let instance = Factory.instance_only;  // error@27: member 'instance_only' not found for type Factory
    let text = string.make;  // error@22: member 'make' not found for type string
}
