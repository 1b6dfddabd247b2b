// The entry function is checked like every other function.

func main() int {
    let code: uint8 = 256;  // error@23: literal 256 does not fit in uint8
    return code;
}
