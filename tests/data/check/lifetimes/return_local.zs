// A returned borrow must not outlive the local it borrows.

func dangling() &int {
    let x = 1;  // error: 'x' does not live long enough
    return &x;  // note: referenced here
}

func kept(x: &int) &int {
    return x;
}
