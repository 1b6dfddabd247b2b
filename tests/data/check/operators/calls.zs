// Operands that are calls: a call result is no place to assign or borrow.

func make() int {
    return 1;
}

func places() {
    make() = 1;  // error@12: cannot assign to this expression: it does not name a variable, field or element
    let call = &make();  // error@16: cannot take reference of unaddressable value
}
