// Indexing and slicing through the std.ops traits: a struct's own
// implementations are called; one that lacks the method the subscript or
// slice calls is reported at the expression, as is a type with none.

import { Index, IndexMut, Slice } from "std/ops";

struct Grid {
    cells: Array<int>;

    impl Index<int, int>, IndexMut<int, int> {
        func index(at: int) &int {
            return this.cells.index(at);
        }

        mut func index_mut(at: int) &mut int {
            return this.cells.index_mut(at);
        }
    }

    impl Slice<Array<int>> {
        func slice(start: int, end: int) Array<int> {
            return this.cells;
        }
    }
}

struct Hollow {
    index: int;
    slice: int;

    impl Index<int, int>, Slice<int> {}  // error@10: member 'index' does not match definition from interface of Index<int,int> // error@27: member 'slice' does not match definition from interface of Slice<int>
}

struct Plain {
    x: int;
}

func use_them(grid: Grid, hollow: Hollow, plain: Plain) {
    let cell: int = grid[1];
    grid[2] = cell;
    let row: Array<int> = grid[0..2];
    let wrong: string = grid[1];  // error@29: cannot convert from int to string
    let key = grid["a"];  // error@20: cannot convert from string to int
    let a = hollow[0];  // error@19: cannot perform array subscript on type Hollow
    let b = hollow[0..1];  // error@19: cannot slice type Hollow
    let c = plain[0];  // error@18: cannot perform array subscript on type Plain
    let d = plain[0..1];  // error@18: type Plain does not implement ops.Slice
}
