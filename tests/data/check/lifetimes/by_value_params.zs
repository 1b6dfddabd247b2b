// A parameter of a by-value type that holds a borrow (a struct with a
// reference field, a function) gives its borrow a lifetime of its own: the
// result may borrow for it, as for a reference parameter's. Each fault is
// reported at the body's end and again at the module's end.

struct View {
    r: &int;
}

func first(v: View) &int {
    return v.r;
}

func through_first() int {
    let x = 1;
    let v = View{r: &x};
    let r = first(v);
    return *r;
}

func leak_through_first() &int {
    let x = 1;  // error: 'x' does not live long enough
    let v = View{r: &x};
    return first(v);  // note: referenced here
}

// A function that must live for ever keeps nothing of a local.
func spawn(task: func<'static>()) {}

func run(task: func()) {}

func captures_local() {
    let x = 1;  // error: 'x' does not live long enough
    spawn(func() {  // note: referenced here
        let y = x;
    });
}

func captures_nothing() {
    spawn(func() {
        let y = 1;
    });
}

func runs_now() {
    let x = 1;
    run(func() {
        let y = x;
    });
}
