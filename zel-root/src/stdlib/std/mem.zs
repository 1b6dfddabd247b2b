// Raw memory operations and allocation hooks.

import { Unsized } from "std/ops";

// Types whose constructions in managed-mode code go through their own
// allocation hook: `alloc_init` runs on the fresh storage before the
// constructor and any list or key-value initialisers.
export interface AllocInit {
    func alloc_init();
}

// Tells the lifetime analysis that `target` now holds copies of whatever
// `source` borrows from, for code that copies through raw memory where the
// analysis cannot see it. It does nothing at run time.
export func annotate_copy<T: Unsized, U: Unsized>(target: &T, source: &U) {}

// Memory intrinsics; each call is replaced by the operation it names.
export extern "intrinsic" {
    // Copies the value at `src` into the uninitialised slot `dst`, running
    // the type's copy operation.
    unsafe func __copy<T>(dst: *T, src: *T);
    // Moves `value` into the uninitialised slot `dst` without destroying what
    // the slot held before.
    unsafe func __move<T>(dst: *T, value: T);
    // Runs the destructor of the value at `slot`; the storage stays allocated.
    unsafe func __destroy<T: Unsized>(slot: *T);
}
