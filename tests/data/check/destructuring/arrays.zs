// Array patterns read the elements through `index_mut` and a rest element
// through `slice`.

import { IndexMut } from "std/ops";

struct Bag {
    items: Array<int>;

    impl IndexMut<int, int> {
        mut func index_mut(index: int) &mut int {
            return &mut this.items[index];
        }
    }
}

func arrays(xs: Array<int>, view: &[string], bag: Bag) {
    let [a, b] = xs;
    let sa: string = a;  // error@22: cannot convert from int to string
    let [&c, ...rest] = xs;
    let ic: int = c;  // error@19: cannot convert from &int to int
    let irest: int = rest;  // error@22: cannot convert from Array<int> to int
    let [s] = view;
    let is: int = s;  // error@19: cannot convert from string to int
    let [first] = bag;
    let sf: string = first;  // error@22: cannot convert from int to string
    let [head, ...tail] = bag;  // error@9: cannot use rest array destructure on type 'Bag'
}
