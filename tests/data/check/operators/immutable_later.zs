// revision: later
// The later revision names a `let` immutable rather than const.

func assign() {
    let fixed = 1;
    fixed = 2;  // error@11: assignment to immutable value 'fixed'
}
