// Type aliases stand for their types; generic ones take arguments, with
// defaults, in place of their parameters.

typedef Count = int;
typedef Names = Array<string>;
typedef Maybe<T> = ?T;
typedef Entry<K, V = string> = Tuple<K, V>;

func aliases(n: Count, names: Names, m: Maybe<int>, e: Entry<int>, ee: Entry<int, bool>) {
    let total: int = n;
    let first: string = names[0];
    let value: ?int = m;
    let pair: Tuple<int, string> = e;
    let other: Tuple<int, bool> = ee;
    let wrong: string = n;  // error@25: cannot convert from int to string
    let bad: Maybe<int, int> = undefined;  // error@14: wrong number of type arguments for Maybe, expected 1, got 2
    let missing: Entry<> = undefined;  // error@18: wrong number of type arguments for Entry, expected 2, got 0
}
