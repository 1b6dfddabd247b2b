// A written array type, an array literal and an array a function returns
// (plain, generic or a method) are one type: each converts to the others
// both ways, and the runtime array's members and implementations work on
// each.

import { Copy } from "std/ops";

func copyable(value: &Copy) {}

struct Bag {
    items: Array<int>;

    func all() Array<int> {
        return this.items;
    }
}

func pass(values: Array<int>) Array<int> {
    return values;
}

func wrap<T>(value: T) Array<T> {
    return [value];
}

func first<T>(values: Array<T>) T {
    return values[0];
}

func convert(written: Array<int>, bag: Bag) {
    let literal = [1, 2, 3];
    let returned = bag.all();
    let generic = wrap(7);
    var a: Array<int> = literal;
    var b: Array<int> = returned;
    var c: Array<int> = generic;
    a = written;
    b = [4, 5];
    c = pass(literal);
    let d = pass(returned);
    let e = pass(generic);
    let f = pass([8, 9]);
    let x: int = first(literal);
    let y: int = first(written);
    let z: int = first(wrap(1));
}

func members(written: Array<int>, bag: Bag) {
    var literal = [1, 2, 3];
    var returned = bag.all();
    var generic = wrap("text");
    let n: int = written.len() + literal.len() + returned.len() + generic.len();
    let empty: bool = written.is_empty() || literal.is_empty() || generic.is_empty();
    literal.push(4);
    returned.push(5);
    generic.push("more");
    literal.reserve(10);
    literal.push("six");  // error@18: cannot convert from string to int
    generic.push(6);  // error@18: cannot convert from int to string
    written.missing();  // error@12: member 'missing' not found for type Array<int>
    copyable(&written);
    copyable(&literal);
    copyable(&returned);
    copyable(&generic);
}
