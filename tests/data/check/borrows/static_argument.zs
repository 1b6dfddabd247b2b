// An argument for a parameter that must live for ever is checked on its
// own: a borrow of a local does not qualify, a value that borrows nothing
// is not checked at all.

struct Holder {
    r: &int;
}

func keep(v: &'static int) {}

func local_borrow(n: int) {
    let x = 1;  // error@9: 'x' does not live long enough
    let h = Holder{r: &x};
    keep(h.r);  // note: referenced here
}
