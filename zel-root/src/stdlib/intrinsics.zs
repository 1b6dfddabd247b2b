// Compiler intrinsics. A call of one of these functions is never compiled as
// a call: the code generator replaces it with the operation it names. These
// are the declarations the checker binds the intrinsics to; the standard
// library modules declare the same operations for user code.

import { Unsized } from "std/ops";

extern "intrinsic" {
    // Copies the value at `src` into the uninitialised slot `dst`, running
    // the type's copy operation.
    unsafe func __copy<T>(dst: *T, src: *T);
    // Moves `value` into the uninitialised slot `dst` without destroying what
    // the slot held before.
    unsafe func __move<T>(dst: *T, value: T);
    // Runs the destructor of the value at `slot`; the storage stays allocated.
    unsafe func __destroy<T: Unsized>(slot: *T);

    // Descriptor of the dynamic type behind `subject`: for an interface
    // reference, the type of the value it refers to.
    func __reflect_dyn_elem<T: Unsized>(subject: &T) *void;

    // Sequentially consistent atomic access to `slot`.
    unsafe func __atomic_load<T>(slot: *T) T;
    unsafe func __atomic_store<T>(slot: *T, value: T);
    // Writes `desired` if the slot holds `expected`; true when it did.
    unsafe func __atomic_compare_exchange<T>(slot: *T, expected: T, desired: T) bool;
    // Both give the value the slot held before the update.
    unsafe func __atomic_fetch_add<T>(slot: *T, delta: T) T;
    unsafe func __atomic_fetch_sub<T>(slot: *T, delta: T) T;
}
