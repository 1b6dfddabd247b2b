// Systems mode: a member reached through a raw pointer needs an unsafe
// block.

struct Cell {
    value: int;

    mut func bump() {}
}

func read(cell: *Cell) {
    let outside = cell.value;  // error@23: raw pointer member access requires unsafe block
    unsafe {
        let inside: string = cell.value;  // error@34: cannot convert from int to string
        let bump = cell.bump;
    }
}
