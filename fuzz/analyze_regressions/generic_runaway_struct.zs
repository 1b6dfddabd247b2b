struct S<T> { next: ?&S<Array<T>>; }
func f(s: &S<int>) {}
