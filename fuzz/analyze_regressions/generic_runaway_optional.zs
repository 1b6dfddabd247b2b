struct S<T> { next: ?&S<?T>; }
func f(s: &S<int>) {}
