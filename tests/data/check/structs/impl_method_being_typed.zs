// A method of an `impl` block whose header is being typed (its parameter
// list still to come) or went (its body left below the block's line) may be
// the one the interface asks for: the header's fault is the one message, not
// the method missing, nor the copy a destructor asks for.

import { Copy } from "std/ops";

struct Buffer {
    size: int = 0;

    func delete() {}

    impl Copy {
        mut func cop
            this.size = other.size;  // error@13: expected '(', got 'this'
        }
    }
}

struct Pixels {
    count: int = 0;

    func delete() {}

    impl Copy {
            this.count = other.count;  // error@13: unexpected 'this'
            this.count += 1;
        }
    }

    func total() int {
        return this.count;
    }
}

func sizes(b: Buffer, p: Pixels) int {
    return b.size + p.total();
}
