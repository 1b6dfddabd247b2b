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

// A tuple holding a borrow, and a struct holding only a span, hold a borrow
// as a struct with a reference field does.
func first_of(p: Tuple<&int, int>) &int {
    return p.0;
}

func leak_through_tuple() &int {
    let x = 1;  // error: 'x' does not live long enough
    let p = (&x, 2);
    return first_of(p);  // note: referenced here
}

struct Holder {
    xs: &[int];
}

func items(h: Holder) &[int] {
    return h.xs;
}

func first_item(h: Holder) int {
    let s = items(h);
    return s[0];
}

func leak_holder() &[int] {
    let a = [1, 2];
    let h = Holder{xs: a[0..2]};  // error: 'h' does not live long enough
    return items(h);  // note: referenced here
}

// A method whose parameter's struct is laid out after the method's own.
struct Early {
    func first(v: LateView) &int {
        return v.r;
    }
}

struct LateView {
    r: &int;
}

func through_method() int {
    let x = 1;
    let v = LateView{r: &x};
    let e = Early{};
    let r = e.first(v);
    return *r;
}

func leak_through_method() &int {
    let x = 1;  // error: 'x' does not live long enough
    let v = LateView{r: &x};
    let e = Early{};
    return e.first(v);  // note: referenced here
}
