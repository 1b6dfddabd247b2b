// Atomic operations on shared memory, all sequentially consistent. `T` is an
// integer or pointer type that the target can access atomically.

export extern "intrinsic" {
    // Reads the value at `slot`.
    unsafe func __atomic_load<T>(slot: *T) T;
    // Writes `value` to `slot`.
    unsafe func __atomic_store<T>(slot: *T, value: T);
    // Writes `desired` to `slot` if it holds `expected`; true when it did.
    unsafe func __atomic_compare_exchange<T>(slot: *T, expected: T, desired: T) bool;
    // Adds `delta` to the value at `slot` and gives the value it had before.
    unsafe func __atomic_fetch_add<T>(slot: *T, delta: T) T;
    // Subtracts `delta` from the value at `slot` and gives the value it had
    // before.
    unsafe func __atomic_fetch_sub<T>(slot: *T, delta: T) T;
}
