struct P<A, B> { a: A; b: B; }
typedef T0 = int;
typedef T1 = P<T0, T0>;
typedef T2 = P<T1, T1>;
typedef T3 = P<T2, T2>;
typedef T4 = P<T3, T3>;
typedef T5 = P<T4, T4>;
typedef T6 = P<T5, T5>;
typedef T7 = P<T6, T6>;
typedef T8 = P<T7, T7>;
typedef T9 = P<T8, T8>;
typedef T10 = P<T9, T9>;
typedef T11 = P<T10, T10>;
typedef T12 = P<T11, T11>;
typedef T13 = P<T12, T12>;
typedef T14 = P<T13, T13>;
typedef T15 = P<T14, T14>;
typedef T16 = P<T15, T15>;
typedef T17 = P<T16, T16>;
typedef T18 = P<T17, T17>;
typedef T19 = P<T18, T18>;
typedef T20 = P<T19, T19>;
func f(x: &T20) {}
