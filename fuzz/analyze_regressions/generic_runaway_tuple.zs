struct S<T> { next: ?&S<Tuple<T, T>>; }
func f(s: &S<int>) {}
