// A generic enum imported from another module: switches over its instances
// bind payloads of the argument type and count its variants.

import { Option } from "./options_lib";

func unwrap_or(o: Option<int>, fallback: int) int {
    return switch o {
        Some(v) => v,
        None => fallback,
    };
}

func partial(o: Option<string>) int {
    return switch o {  // error@12: non-exhaustive switch expression must have an else clause
        None => 0,
    };
}

func payload_type(o: Option<int>) {
    switch o {
        Some(v) => {
            let text: string = v;  // error@32: cannot convert from int to string
        },
        else => {}
    }
}
