// Pointer kinds: a reference may give rights up, never gain them.

func references(shared: &int, unique: &mut int, raw: *int, opaque: *void) {
    let a: &int = unique;
    let b: &mut int = shared;  // error@23: cannot convert from &int to &mut int
    let c: *int = shared;
    let d: &int = raw;  // error@19: conversion from *int to &int requires an explicit cast
    let e: *void = raw;
    let f: *int = opaque;
    let g: *int64 = raw;  // error@21: conversion from *int to *int64 requires an explicit cast
}
