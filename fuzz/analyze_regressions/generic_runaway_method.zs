struct S<T> {
    v: T;
    func grow() S<Array<T>> { return S<Array<T>>{}; }
}
func f(s: &S<int>) {}
