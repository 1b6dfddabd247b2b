interface I<T> { func grow() &I<Array<T>>; }
func f(i: &I<int>) {}
