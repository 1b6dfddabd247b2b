// Run-time type information.

import { Unsized } from "std/ops";

// Services of the native runtime that read type descriptors.
extern "C" {
    func __zk_type_name(raw: *void) string;
    func __zk_type_size(raw: *void) int;
}

// A type as the program sees it at run time: a handle on the descriptor that
// the compiler emits for each type. `x.(type)` builds one through `new`.
export struct Type {
    raw: *void;

    func new(raw: *void) {
        this.raw = raw;
    }

    // The type's name as written in source.
    func name() string {
        return __zk_type_name(this.raw);
    }

    // Size of a value of the type, in bytes.
    func size() int {
        return __zk_type_size(this.raw);
    }
}

// A read-only view of a value together with its type.
export struct Value {
    ty: Type;
    data: *void;
}

// A writable view of a value together with its type.
export struct ValueMut {
    ty: Type;
    data: *void;
}

// Reflection intrinsics; each call is replaced by the compiler.
export extern "intrinsic" {
    // Descriptor of the dynamic type behind `subject`: for an interface
    // reference, the type of the value it refers to.
    func __reflect_dyn_elem<T: Unsized>(subject: &T) *void;
    // A read-only view of the value that `subject` refers to.
    func value<T: Unsized>(subject: &T) Value;
    // A writable view of the value that `subject` refers to; `subject` must
    // be a `&mut` reference.
    func value_mut<T: Unsized>(subject: &mut T) ValueMut;
}
