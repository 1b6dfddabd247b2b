// A tuple has the types of its items; an item without a type leaves the
// tuple without one, and nothing more is reported for it.

func build() {
    let pair = (1, "a");
    let first: int = pair.0;
    let broken = (1, missing, 3);  // error@22: undeclared identifier 'missing'
    let again = broken.1;
}
