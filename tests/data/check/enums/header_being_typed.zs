// An enum or struct header being typed above the lines of its body, its "{"
// or its name still to come: those lines are still its variants or members,
// and what uses them is checked as usual.
enum Color
    Red,  // error@5: expected '{', got 'Red'
    Green(int),
}

struct
    width: int;  // error@5: expected an identifier, got 'width'
}

struct Box
    size: int;  // error@5: expected '{', got 'size'

    func grow() int {
        return this.size + 1;
    }
}

func pick(b: Box) Color {
    let n: string = b.grow();  // error@22: cannot convert from int to string
    return Color.Red;
}
