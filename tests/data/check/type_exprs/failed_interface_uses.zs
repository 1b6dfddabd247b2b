// What a name that failed would have given is not asked of its uses again:
// a bound, an indexing or slicing interface, an iterator's type or its
// interface, a pointer's element type, a constant's value. Only the name
// that failed is reported; a loop over such a value still checks its body.

import { Index, Slice, MutIterable, MutIterator } from "std/ops";

interface Shape {
    func area() int;
}

struct Square {
    side: int;
}

struct Shapes<S: Shap> {  // error@18: undeclared identifier 'Shap'
    item: S;
}

struct Grid {
    cells: Array<int>;

    impl Index<int, integer>, Slic<Array<int>> {  // error@21: undeclared identifier 'integer' // error@31: undeclared identifier 'Slic'
        func index(at: int) &int {
            return this.cells.index(at);
        }

        func slice(start: int, end: int) Array<int> {
            return this.cells;
        }
    }
}

struct Walk {
    steps: int;

    impl MutIterable<WalkIter> {
        func to_iter_mut() WalkItr {  // error@28: undeclared identifier 'WalkItr'
            return WalkIter{left: this.steps};
        }
    }
}

struct WalkIter {
    left: int;

    impl MutIterator<int> {
        func next() ?&mut int {
            return null;
        }
    }
}

const base = 10;
const derived = bse * 2;  // error@17: undeclared identifier 'bse'

func uses(grid: Grid, walk: Walk, p: *intt, q: *int) int {  // error@39: undeclared identifier 'intt'
    let shapes: Shapes<Square> = undefined;
    let row = grid[0..2];
    var total = grid[1];
    for step in walk {
        let text: string = grid.cells.len();  // error@38: cannot convert from int to string
    }
    unsafe {
        let distance: int64 = p - q;
    }
    return total;
}
