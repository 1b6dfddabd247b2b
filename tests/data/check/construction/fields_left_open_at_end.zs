struct Slot {
    id: int;
    wait: int;
}

// The text ends inside a construction: the fields not given may follow.
func fill(slots: &mut Array<Slot>) {
    slots.push(Slot{id: 1,  // error@65~3: unexpected end-of-file