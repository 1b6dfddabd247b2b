enum Opt { Some(int), None }
func later(t: any, o: Opt) int {
    let a = switch typeof t { int => 1, else => 0 };
    let b = Some(1);
    if true {
        // nothing here
    }
    return a;
}
