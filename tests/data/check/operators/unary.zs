// Unary operators: references need a place (a literal is one), dereferencing a raw pointer needs
// an unsafe block, writing through `&` is refused, and the signs, `~`, `!`,
// `++` and `--` apply to their kinds only.


func references(n: int, r: &int, m: &mut int, p: *int) {
    var local = n;
    let shared: &int = &local;
    let exclusive: &mut int = &mut local;
    let literal = &1;
    let literal_mut = &mut 2;
    let parenthesised = &(3);
    let sum = &(n + 1);  // error@15: cannot take reference of unaddressable value
    let read: int = *r;
    *r = 2;  // error@6: immutable reference &int cannot be modified
    *m = 3;
    let raw = *p;  // error@15: raw pointer dereference requires unsafe block
    unsafe {
        *p = 4;
        let through: int = *p;
    }
    let value = *n;  // error@18: invalid operator '*' on type int
}

func signs(i: int, u: uint32, f: float, b: bool, p: *int) {
    let negative: int = -i;
    let unsigned: uint32 = -u;
    let bits: int = ~i;
    let float_bits = ~f;  // error@23: invalid operator '~' on type float
    let not_number = -b;  // error@23: invalid operator '-' on type bool
    let not_text = !"text";  // error@21: cannot convert from string to bool
    var counter = i;
    counter++;
    --counter;
    var cursor = p;
    cursor++;  // error@11: pointer arithmetic requires unsafe block
    unsafe {
        cursor--;
    }
    let plus_pointer = +p;  // error@25: invalid operator '+' on type *int
}
