// The runtime: the structs behind arrays, spans, strings, lambdas, promises,
// shared pointers and results, the base of every enum, and the builtins that
// every module sees without an import. Only the exported declarations are
// visible to user code.

import { Copy, Index, IndexMut, Slice, Deref, Unsized, IndexMutIterable } from "std/ops";
import { ListInit } from "std/ops";
import { Eq, Ord, Add } from "std/ops";

// Services of the native runtime library.
extern "C" {
    // Allocates `size` bytes; never null.
    func __zk_alloc(size: int) *void;
    // Resizes a block from `__zk_alloc` to `size` bytes, moving it if needed.
    func __zk_realloc(block: *void, size: int) *void;
    // Releases a block from `__zk_alloc`; null is ignored.
    func __zk_free(block: *void);
    // Writes `message` to standard error and ends the process.
    func __zk_panic(message: string) never;
    // Whether the asynchronous operation behind `state` has completed.
    func __zk_promise_ready(state: *void) bool;
}

// Memory intrinsics used by the containers below.
extern "intrinsic" {
    unsafe func __copy<T>(dst: *T, src: *T);
    unsafe func __move<T>(dst: *T, value: T);
    unsafe func __destroy<T: Unsized>(slot: *T);
    // A span over `size` elements starting at `data`.
    unsafe func __span<T>(data: *T, size: int) &[T];
    // A string over `size` bytes starting at `data`, sharing them.
    unsafe func __string_view(data: *byte, size: int) string;
}

// Address of element `index` of a raw buffer of `T`.
unsafe func __slot<T>(base: *T, index: int) *T {
    return &base[index] as *T;
}

// Base of every enum: its methods are added to the value type of each enum,
// instantiated for the enum's discriminator type `D`.
struct __ZkEnumBase<D> {
    // Name of the value's variant. Each call is answered by the compiler from
    // the enum's declaration; this body is never run.
    func enum_name() string {
        return "";
    }

    // Name of the field that holds the discriminator ("__value" unless the
    // enum names it). Answered by the compiler like `enum_name`.
    func discriminator_name() string {
        return "";
    }
}

// Growable array that owns its elements: the struct form of every array,
// written `Array<T>` or made by an array literal.
export struct Array<T> {
    data: *T = null;
    size: int = 0;
    capacity: int = 0;

    // Number of elements.
    func len() int {
        return this.size;
    }

    func is_empty() bool {
        return this.size == 0;
    }

    // Makes room for at least `count` elements without reallocating.
    mut func reserve(count: int) {
        if count <= this.capacity {
            return;
        }
        unsafe {
            this.data = __zk_realloc(this.data as *void, count * (sizeof T as int)) as *T;
        }
        this.capacity = count;
    }

    // Appends `value`, growing the storage when it is full.
    mut func push(value: T) {
        if this.size == this.capacity {
            var grown = this.capacity * 2;
            if grown == 0 {
                grown = 4;
            }
            this.reserve(grown);
        }
        unsafe {
            __move(__slot(this.data, this.size), move value);
        }
        this.size += 1;
    }

    // Destroys every element; the storage is kept for reuse.
    mut func clear() {
        for var i = 0; i < this.size; i++ {
            unsafe {
                __destroy(__slot(this.data, i));
            }
        }
        this.size = 0;
    }

    func delete() {
        for var i = 0; i < this.size; i++ {
            unsafe {
                __destroy(__slot(this.data, i));
            }
        }
        unsafe {
            __zk_free(this.data as *void);
        }
    }

    // Copies are deep: every element is copied into new storage.
    impl Copy {
        mut func copy(other: &This) {
            this.data = null;
            this.size = 0;
            this.capacity = 0;
            this.reserve(other.size);
            for var i = 0; i < other.size; i++ {
                unsafe {
                    __copy(__slot(this.data, i), __slot(other.data, i));
                }
            }
            this.size = other.size;
        }
    }

    // `a[i]`; the index is not checked against the length.
    impl Index<int, T>, IndexMut<int, T> {
        func index(index: int) &T {
            unsafe {
                return &this.data[index];
            }
        }

        mut func index_mut(index: int) &mut T {
            unsafe {
                return &mut this.data[index];
            }
        }
    }

    // `a[i..j]`: a view of the elements, not checked against the length.
    impl Slice<&[T]> {
        func slice(start: int, end: int) &[T] {
            unsafe {
                return __span(__slot(this.data, start), end - start);
            }
        }
    }

    // `[a, b, c]` and `Array<T>{a, b, c}`: the items are appended in order.
    impl ListInit<T> {
        mut func list_init(...items: T) {
            this.reserve(this.size + items.len());
            for var i = 0; i < items.len(); i++ {
                unsafe {
                    __copy(__slot(this.data, this.size), __slot(items.data, i));
                }
                this.size += 1;
            }
        }
    }

    // `for x in a` visits `index_mut(0)` to `index_mut(len() - 1)`.
    impl IndexMutIterable<T> {}
}

// The struct behind span types `&[T]` and `&mut [T]`: a view of `size`
// elements starting at `data`, owned elsewhere.
struct __ZkSpan<T> {
    data: *T = null;
    size: int = 0;

    func len() int {
        return this.size;
    }

    impl Index<int, T>, IndexMut<int, T> {
        func index(index: int) &T {
            unsafe {
                return &this.data[index];
            }
        }

        mut func index_mut(index: int) &mut T {
            unsafe {
                return &mut this.data[index];
            }
        }
    }

    impl Slice<&[T]> {
        func slice(start: int, end: int) &[T] {
            unsafe {
                return __span(__slot(this.data, start), end - start);
            }
        }
    }
}

// The struct behind `string`: `size` bytes of UTF-8 text starting at `data`.
struct __ZkString {
    data: *byte = null;
    size: int = 0;

    // Length in bytes.
    func len() int {
        return this.size;
    }

    func is_empty() bool {
        return this.size == 0;
    }

    // `s[i]`: byte `i`; `s[i..j]`: the bytes from `i` up to `j`, sharing the
    // text. Neither is checked against the length.
    impl Index<int, byte>, Slice<string> {
        func index(index: int) &byte {
            unsafe {
                return &this.data[index];
            }
        }

        func slice(start: int, end: int) string {
            unsafe {
                return __string_view(__slot(this.data, start), end - start);
            }
        }
    }

    // `==` and `!=`: the same bytes.
    impl Eq {
        func eq(other: &This) bool {
            if this.size != other.size {
                return false;
            }
            for var i = 0; i < this.size; i++ {
                unsafe {
                    if this.data[i] != other.data[i] {
                        return false;
                    }
                }
            }
            return true;
        }
    }

    // `<`, `<=`, `>` and `>=`: byte by byte, a prefix before the longer text.
    impl Ord {
        func cmp(other: &This) int {
            var common = this.size;
            if other.size < common {
                common = other.size;
            }
            for var i = 0; i < common; i++ {
                unsafe {
                    let a = this.data[i] as int;
                    let b = other.data[i] as int;
                    if a != b {
                        return a - b;
                    }
                }
            }
            return this.size - other.size;
        }
    }

    // `a + b`: the two texts one after the other, in new storage.
    impl Add {
        func add(other: &This) This {
            let size = this.size + other.size;
            unsafe {
                let data = __zk_alloc(size) as *byte;
                for var i = 0; i < this.size; i++ {
                    data[i] = this.data[i];
                }
                for var i = 0; i < other.size; i++ {
                    data[this.size + i] = other.data[i];
                }
                return __string_view(data, size);
            }
        }
    }
}

// The struct behind lambda values: the code, the size of the captured
// values, and the captured values themselves.
struct __ZkLambda {
    ptr: *void = null;
    size: uint32 = 0;
    data: *void = null;
}

// The result of an `async` function: the value of type `T` once the
// operation completes (`await` waits for it).
export struct Promise<T = Unit> {
    state: *void = null;

    // Whether the value is available yet.
    func is_ready() bool {
        return __zk_promise_ready(this.state);
    }
}

// Reference-counted pointer: copies share one value, which is destroyed with
// the last copy. `T` may be an interface, as in `Shared<Error>`.
export struct Shared<T: Unsized> {
    ptr: *T = null;
    count: *int = null;

    // Copies share the value and raise its count.
    impl Copy {
        mut func copy(other: &This) {
            this.ptr = other.ptr;
            this.count = other.count;
            if this.count != null {
                unsafe {
                    *this.count += 1;
                }
            }
        }
    }

    // Members of the shared value are reached through the pointer.
    impl Deref<T> {
        func deref() &T {
            unsafe {
                return this.ptr as &T;
            }
        }
    }

    func delete() {
        if this.count == null {
            return;
        }
        unsafe {
            *this.count -= 1;
            if *this.count == 0 {
                __destroy(this.ptr);
                __zk_free(this.ptr as *void);
                __zk_free(this.count as *void);
            }
        }
    }
}

// Outcome of an operation that can fail: `value` on success, `error`
// otherwise. A `try` without `catch` gives `Result<T, Shared<Error>>`.
export struct Result<T, E> {
    value: ?T = null;
    error: ?E = null;

    func is_ok() bool {
        return this.error == null;
    }

    func is_err() bool {
        return this.error != null;
    }
}

// Implemented by every value that is thrown.
export interface Error {
    // Description of what went wrong.
    func message() string;
}

// Ends the program with `message` when `condition` is false. After the call,
// the checker treats `condition` as true (for instance, `assert(x != null)`
// lets the rest of the block use `x` as non-null).
export func assert(condition: bool, message: string = "assertion failed") {
    if !condition {
        __zk_panic(message);
    }
}
