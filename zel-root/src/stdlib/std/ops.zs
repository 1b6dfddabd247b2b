// Operator and capability traits.
//
// The checker knows each interface of this module by its qualified name
// ("std.ops.Add", "std.ops.Index", ...): a struct that implements one of them
// gets its methods called for the matching operator, subscript, loop or
// construction form. Every method declared here carries the trait's symbol,
// so the method that implements it in a struct carries it too.

// ---------------------------------------------------------------------------
// Sizing markers.

// Implemented by every struct that is not an interface; a type parameter
// without bounds requires it, so `void` and bare interfaces are refused there.
export interface Sized {}

// Bound that lifts the implicit `Sized` requirement from a type parameter,
// for containers that only hold references or pointers to their element.
export interface Unsized {}

// ---------------------------------------------------------------------------
// Copying.

// Values of the type are copied by `copy`, which must initialise every field
// of `this` that has no default from `other`.
export interface Copy {
    func copy(other: &This);
}

// Values of the type are never copied implicitly; they can only be moved.
export interface NoCopy {}

// ---------------------------------------------------------------------------
// Construction.

// A type that can be built without arguments (`T{}` for a type parameter T).
export interface Construct {
    func new();
}

// List construction: `T{a, b, c}` calls `list_init` with the items once the
// value has been constructed.
export interface ListInit<T> {
    func list_init(...items: T);
}

// Key-value construction: `T{"k": v, ...}` calls `kv_init` once per entry.
export interface KvInit<K, V> {
    func kv_init(key: K, value: V);
}

// Tuple destructuring of a struct: `let (a, b) = s;` reads `as_tuple()`,
// which must return a tuple.
export interface AsTuple<T> {
    func as_tuple() T;
}

// ---------------------------------------------------------------------------
// Text, comparison and hashing.

// Text form of a value, used when the value is printed.
export interface Display {
    func to_string() string;
}

// `==` and `!=`.
export interface Eq {
    func eq(other: &This) bool;
}

// `<`, `<=`, `>` and `>=`: negative, zero or positive as `this` orders
// before, with or after `other`.
export interface Ord {
    func cmp(other: &This) int;
}

// Hash of a value, consistent with `Eq`.
export interface Hash {
    func hash() uint64;
}

// ---------------------------------------------------------------------------
// Arithmetic and bitwise operators. The result has the type of the left
// operand.

export interface Add {
    func add(other: &This) This;
}

export interface Sub {
    func sub(other: &This) This;
}

export interface Mul {
    func mul(other: &This) This;
}

export interface Div {
    func div(other: &This) This;
}

// `%`.
export interface Rem {
    func rem(other: &This) This;
}

// Unary `-`.
export interface Neg {
    func neg() This;
}

// `&`.
export interface BitAnd {
    func bit_and(other: &This) This;
}

// Bitwise or.
export interface BitOr {
    func bit_or(other: &This) This;
}

// `^`.
export interface BitXor {
    func bit_xor(other: &This) This;
}

// Unary `~`.
export interface Not {
    func not() This;
}

// `<<`.
export interface Shl {
    func shl(amount: int) This;
}

// `>>`.
export interface Shr {
    func shr(amount: int) This;
}

// ---------------------------------------------------------------------------
// Access through a value.

// `a[i]` when read: a reference to the element at `index`.
export interface Index<I, T> {
    func index(index: I) &T;
}

// `a[i]` when written (and when read, without `Index`).
export interface IndexMut<I, T> {
    func index_mut(index: I) &mut T;
}

// `a[i..j]`: the part from `start` up to `end`, as a value of type `S`
// (a span for arrays and spans, a string for strings).
export interface Slice<S> {
    func slice(start: int, end: int) S;
}

// Postfix `!` when read.
export interface Unwrap<T: Unsized> {
    func unwrap() &T;
}

// Postfix `!` when written.
export interface UnwrapMut<T: Unsized> {
    func unwrap_mut() &mut T;
}

// Unary `*` and member access through a wrapper, when read.
export interface Deref<T: Unsized> {
    func deref() &T;
}

// Unary `*` and member access through a wrapper, when written.
export interface DerefMut<T: Unsized> {
    func deref_mut() &mut T;
}

// ---------------------------------------------------------------------------
// Iteration with `for x in v`.

// Walked by position: the loop visits `index_mut(0)` to `index_mut(len() - 1)`.
export interface IndexMutIterable<T> {
    func len() int;
}

// Walked through an iterator of type `I`, which implements `MutIterator`.
export interface MutIterable<I> {
    func to_iter_mut() I;
}

// Gives each element in turn, then null.
export interface MutIterator<T> {
    func next() ?&mut T;
}
