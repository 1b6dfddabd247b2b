// A generic whose instances keep making larger instances would never end:
// the use that started it gets one diagnostic, and the rest of the document
// is checked as usual. Recursion that comes back to the same instance is
// not growth, and neither is an enum whose payload nests it deeper: such an
// instance is only made when a value of it is used.

struct List<T> {
    value: T;
    next: ?&List<T>;
}

struct Tree<T> {
    kids: Array<Tree<T>>;
}

struct Chain<T> {
    next: ?&Chain<Array<T>>;
}

struct Grows<T> {
    value: T;

    func grow() ?&Grows<Array<T>> {
        return null;
    }
}

enum Nest<T> {
    Deeper(?&Nest<?T>),
    Done,
}

func fine(list: &List<int>, tree: &Tree<string>) {}

func chain(c: &Chain<int>) {}  // error@16: generic instantiation of 'Chain' nests too deeply

func nest(n: &Nest<int>) {}

func grows(g: &Grows<int>) {}  // error@16: generic instantiation of 'Grows' nests too deeply

func after() {
    let n: int = "text";  // error@18: cannot convert from string to int
}
