// A method whose "if" lost its "{" while the line is retyped closes early,
// and the rest of its body is read as members of the struct: only members
// with a name are offered.
struct Stock {
    items: Array<int>;

    mut func add(item: int) {
        if this.items.len() > 0
            this.count = 1;
        }
        this.items.push(item);
    }
}

func first(stock: Stock) int {
    return stock.$1
}

//= 1: {"has": ["items", "add"], "lacks": [""]}
