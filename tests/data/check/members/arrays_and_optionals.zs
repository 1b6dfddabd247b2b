// A fixed array has its length; `?.` reads through an optional and gives
// an optional.

struct Node {
    value: int;
}

func arrays(fixed: [4]int) {
    let length: string = fixed.length;  // error@31: cannot convert from uint32 to string
    let size = fixed.size;  // error@21: member 'size' not found for type [4]int
}

func optionals(maybe: ?Node, sure: Node) {
    let value: string = maybe?.value;  // error@30: cannot convert from ?int to string
    let plain: string = sure.value;  // error@29: cannot convert from int to string
    let wrong = sure?.value;  // error@21: optional chaining (?.) requires optional type, got Node
}
