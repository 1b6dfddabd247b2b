// A name that failed in a struct (an undeclared embed or interface, a field
// without a type) is reported once: the embed, the implement list and the
// constructor's check of its fields say nothing more.
struct S {
    ...Missing;  // error@8: undeclared identifier 'Missing'
    count;  // error@5: missing type declaration for variable 'count'
    impl Nope {}  // error@10: undeclared identifier 'Nope'

    func new() {}
}
