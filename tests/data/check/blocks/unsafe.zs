// Systems mode: an `unsafe` block is checked like any other block, and a
// `&move` value may be lent as a plain reference inside it.

func lend(owned: &move int) {
    let outside: &int = owned;  // error@25: conversion from &move int to &int requires an explicit cast
    unsafe {
        let inside: &int = owned;
        let small: uint8 = 300;  // error@28: literal 300 does not fit in uint8
    }
}
