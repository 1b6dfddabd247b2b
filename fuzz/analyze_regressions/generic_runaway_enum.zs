enum E<T> { A(?&E<Array<T>>), B }
func f(e: &E<int>) {}
