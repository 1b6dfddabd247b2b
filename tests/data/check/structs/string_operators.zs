// Strings are compared, ordered and joined through the runtime's string
// struct; other operators stay refused.

func pick(a: string, b: string) string {
    let joined: string = a + b;
    let tagged: string = a + "!";
    if a == b || a != "none" {
        return joined;
    }
    if a < b && tagged >= joined {
        return tagged;
    }
    let bad = a - b;  // error@17: invalid operator '-' on type string
    return b;
}
