// Systems mode: an unsafe function is called from unsafe code only.

unsafe func d() {}

func safe_caller() {
    d();  // error@5: call to unsafe function 'd' is not allowed in safe mode
    unsafe {
        d();
    }
}

unsafe func unsafe_caller() {
    d();
}
