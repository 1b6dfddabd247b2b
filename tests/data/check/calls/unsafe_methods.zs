// Systems mode: an unsafe method is called from unsafe code only, like an
// unsafe function.

struct Raw {
    unsafe func poke() {}
}

func safe_caller(r: Raw) {
    r.poke();  // error@6: call to unsafe function 'poke' is not allowed in safe mode
    unsafe {
        r.poke();
    }
}
