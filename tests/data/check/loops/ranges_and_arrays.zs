// A for-in loop gives its variables the element of what it walks: here a
// range of numbers (typed by its start) and a fixed array, also through a
// reference, with `&` and `&mut` sigils. The second variable is the
// position, an uint32.

func ranges(n: uint8, wide: int64) {
    for x in 0..10 {
        let s: string = x;  // error@25: cannot convert from int to string
    }
    for x, i in 0..n {
        let s: string = i;  // error@25: cannot convert from uint32 to string
        let same: int = x;
    }
    for x in 0..wide {  // error@17: conversion from int64 to int requires an explicit cast
    }
    for x in 0.."ten" {  // error@17: cannot convert from string to int
    }
}

func fixed_arrays(values: [3]int, borrowed: &[3]int) {
    for x in values {
        let s: string = x;  // error@25: cannot convert from int to string
    }
    for x, i in borrowed {
        let s: string = x;  // error@25: cannot convert from int to string
        let t: string = i;  // error@25: cannot convert from uint32 to string
    }
    for &x in values {
        let s: string = x;  // error@25: cannot convert from &int to string
    }
    for &mut x in values {
        let s: string = x;  // error@25: cannot convert from &mut int to string
    }
}
