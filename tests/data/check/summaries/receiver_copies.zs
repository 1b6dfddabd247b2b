// A method that stores its parameter into `this` hands the receiver what
// the argument borrows. A receiver declared before the local it is given a
// borrow of outlives that local; a receiver declared after it does not, and
// a value that holds no borrow hands nothing on.

struct View {
    r: &int;
}

struct Point {
    x: int;
    y: int;
}

struct Keeper {
    view: View;
    n: int = 0;
    at: Point = Point{x: 0, y: 0};

    mut func keep(v: View) {
        this.view = v;
    }

    mut func count(n: int) {
        this.n = n;
    }

    mut func place(p: Point) {
        this.at = p;
    }

    mut func count_from(v: View) {
        this.n = *v.r;
    }
}

func dangling(first: &int) {
    var k = Keeper{view: View{r: first}};  // note#m1@9: referenced here
    let x = 1;  // error#m1: 'x' does not live long enough
    k.keep(View{r: &x});
}

func declared_before(first: &int) {
    let x = 1;
    var k = Keeper{view: View{r: first}};
    k.keep(View{r: &x});
}

func plain_values(first: &int) {
    var k = Keeper{view: View{r: first}};
    let x = 1;
    let v = View{r: &x};
    k.count(*v.r);
    k.place(Point{x: *v.r, y: 0});
    let p = Point{x: *v.r, y: 1};
    k.place(p);
    k.count_from(v);
}
