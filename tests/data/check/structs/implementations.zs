// A struct's implement blocks and embeds, bound once every member type is
// known: only interfaces can be implemented, each of their methods must be
// there, and an embedded struct lends its fields and methods.

import { Display } from "std/ops";

struct Plain {
    value: int;
}

interface Named {
    func name() string;
}

// An interface embedding another one has its methods.
interface Labelled {
    ...Named;
}

struct Base {
    id: int = 0;

    func describe() string {
        return "base";
    }
}

struct Derived {
    ...Base;
    label: string = "";

    impl Named {
        func name() string {
            return this.label;
        }
    }
}

struct Wrong {
    count: int = "none";  // error@18: cannot convert from string to int

    impl Plain {}  // error@10: cannot use non-interface type 'Plain' in struct implement list

    impl Display {}  // error@10: interface method 'to_string' has not been implemented
}

func read(d: Derived, named: &Labelled) int {
    let text: string = d.describe();
    let name: string = named.name();
    let own: string = d.name();
    return d.id;
}
