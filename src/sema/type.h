#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "include/enum.h"
#include "sema/intrinsic.h"
#include "sema/kinds.h"
#include "sema/pool.h"
#include "util/array.h"
#include "util/flat_id_map.h"
#include "util/flat_pointer_map.h"
#include "util/map.h"
#include "util/name_table.h"
#include "util/pointer_map.h"

namespace zk {

namespace ast {
struct Node;
}
class Context;
struct Scope;
struct ZelType;
struct ZelLifetime;
struct ZelStructMember;
struct ZelEnumVariant;
struct InterfaceImpl;

using TypeId = uint32_t;
using TypeList = array<ZelType*>;

#define ZK_TYPE_KINDS(X)                                                                          \
    X(TypeSymbol) X(Fn) X(Void) X(Int) X(Float) X(Bool) X(Byte) X(Rune) X(String) X(Struct)       \
    X(Pointer) X(Reference) X(MutRef) X(MoveRef) X(Array) X(FixedArray) X(Span) X(Enum)           \
    X(EnumValue) X(Any) X(Subtype) X(Placeholder) X(Optional) X(FnLambda) X(Promise) X(Infer)     \
    X(Module) X(This) X(ThisType) X(Unknown) X(Bytes) X(Undefined) X(ZeroInit) X(Never) X(Unit)   \
    X(Tuple) X(Null)

enum class TypeKind : uint32_t { ZK_TYPE_KINDS(ZK_ENUM_ENUMERATOR) __COUNT };

// ---------------------------------------------------------------------------
// Per-kind records.
//
// Records made only of links and scalars live inside the type's data union.
// Records that hold arrays, tables or strings live in the compilation
// context's pools and the union holds a pointer to them, which keeps every
// type small however big its kind's record is. No record owns what its links
// point to.

struct ZelTypeTypeSymbol {
    ZelType* giving_type;
    ZelType* underlying_type;
    bool is_placeholder;
};

struct ZelTypeFn {
    ZelType* return_type = nullptr;
    TypeList params;
    bool is_variadic = false;
    ZelType* container_ref = nullptr;  // for a method, the reference type to its container
    bool is_extern = false;
    bool is_static = false;
    TypeList type_params;
    array<ZelLifetime*> lifetime_params;

    bool should_use_sret() const;
    int get_va_start() const;
    ZelType* get_variadic_span_param() const;
    ZelType* get_variadic_elem_type() const;
    ZelType* get_param_at(size_t index) const;
};

struct ZelTypeStruct {
    ContainerKind kind = ContainerKind::Struct;
    // An embedded type or an implemented interface failed (undeclared, not
    // read, an import still being typed): the members and operators it would
    // bring are unknown, so a member, an operator or an iteration not found
    // is no fault of its own.
    bool lost_base = false;
    ast::Node* node = nullptr;
    array<ZelStructMember*> members;  // instance members in order of adding
    array<ZelStructMember*> fields;   // layout fields in field order
    array<ZelStructMember*> static_members;
    TypeList type_params;
    TypeList subtypes;  // instances of this generic
    array<InterfaceImpl*> interfaces;
    TypeList embeds;
    name_table<ZelStructMember*> member_table;
    name_table<ZelStructMember*> static_member_table;
    flat_pointer_map<ZelType*, InterfaceImpl*> interface_table;  // never keyed by null
    std::optional<std::string> display_name;
    std::string global_id;
    ZelType* type = nullptr;  // the type that holds this record
    ResolveStatus resolve_status = ResolveStatus::None;
    int32_t vtable_size = 0;  // number of methods, the next method index
    flat_id_map<IntrinsicSymbol, ZelStructMember*> member_intrinsics;
    ZelLifetime* this_lifetime = nullptr;
    array<ZelLifetime*> lifetime_params;

    ZelStructMember* add_member(Context* allocator, const std::string& name, ast::Node* node,
                                ZelType* resolved_type, bool is_layout_field);
    InterfaceImpl* add_interface(Context* allocator, ZelType* interface_type, ZelType* impl_type);
    ZelStructMember* find_member(const std::string& name) const;
    ZelStructMember* find_static_member(const std::string& name) const;
    array<ZelStructMember*> own_fields() const;
    ZelStructMember* get_constructor() const { return find_member("new"); }
    bool is_interface() const { return kind == ContainerKind::Interface; }
    bool is_generic() const { return !type_params.empty(); }

    static ZelStructMember* get_constructor(ZelType* type);
    static ZelStructMember* get_destructor(ZelType* type);
    static bool is_interface(ZelType* type);
    static bool is_generic(ZelType* type);
    static bool is_pointer_type(ZelType* type);
    static bool is_mutable_pointer(ZelType* type);
};

// Pointer, Reference, MutRef, MoveRef, Optional and This.
struct ZelTypePointer {
    ZelType* elem = nullptr;
    array<ZelLifetime*> lifetimes;
};

struct ZelTypeArray {
    ZelType* elem;
    ZelType* internal;  // the runtime struct behind the array
};

struct ZelTypeFixedArray {
    ZelType* elem;
    uint32_t size;
};

struct ZelTypeSpan {
    ZelType* elem = nullptr;
    ZelType* internal = nullptr;  // the runtime struct behind the span
    array<ZelLifetime*> lifetimes;
    bool is_mut = false;
};

struct ZelTypeInt {
    int32_t bit_count;
    bool is_unsigned;
};

struct ZelTypeFloat {
    int32_t bit_count;
};

struct ZelTypeSubtype {
    ZelType* generic = nullptr;
    TypeList args;
    ZelType* final_type = nullptr;  // the concrete type once made
    ast::Node* root_node = nullptr;
    ast::Node* origin_node = nullptr;  // the node that caused the instantiation
    ast::Node* generated_fn = nullptr;
};

struct ZelTypePlaceholder {
    TypeList traits;  // the declared bounds
    int64_t index = 0;  // position among the declaring item's type parameters
    ast::Node* source_decl = nullptr;
    std::string name;
    ZelLifetime* lifetime_bound = nullptr;
    bool is_variadic = false;
};

struct ZelTypeFnLambda {
    ZelType* fn = nullptr;
    ZelType* internal = nullptr;
    TypeList captures;
    ZelType* bound_fn = nullptr;
    ZelType* bind_struct = nullptr;
};

struct ZelTypePromise {
    ZelType* value;
    ZelType* internal;
};

struct ZelTypeModule {
    Scope* scope;
};

struct ZelTypeEnum {
    ast::Node* node = nullptr;
    ZelType* discriminator = nullptr;
    ZelType* base_struct = nullptr;
    ResolveStatus resolve_status = ResolveStatus::None;
    int32_t compiled_data_size = -1;
    ZelType* enum_header_struct = nullptr;
    ZelType* base_value_type = nullptr;
    TypeList type_params;
    TypeList subtypes;
    array<ZelEnumVariant*> variants;  // in order of adding
    map<std::string, ZelEnumVariant*> variant_table;
    ZelType* resolved_generic = nullptr;  // the generic enum this concrete enum instantiates
    bool is_plain = true;

    ZelEnumVariant* add_variant(Context* allocator, const std::string& name, ast::Node* node,
                                ZelType* resolved_type);
    ZelEnumVariant* find_member(const std::string& name) const;
};

struct ZelTypeEnumValue {
    ZelType* enum_type = nullptr;  // an Enum, or a Subtype of a generic enum
    ZelType* variant_struct = nullptr;
    ZelEnumVariant* member = nullptr;
    std::string discriminator_field = "__value";
    ZelType* resolved_struct = nullptr;
    ZelType* discriminator_type = nullptr;

    ZelTypeEnum* parent_enum() const;
};

struct ZelTypeInfer {
    ZelType* placeholder;     // the type parameter it stands for
    ZelType* inferred_type;  // null until bound
};

struct ZelTypeTuple {
    TypeList elements;
};

// The pools that hold the out-of-line kind records of a compilation
// context's types.
struct TypeRecordPools {
    Pool<ZelTypeFn> fns;
    Pool<ZelTypeStruct> structs;
    Pool<ZelTypePointer> pointers;
    Pool<ZelTypeSpan> spans;
    Pool<ZelTypeSubtype> subtypes;
    Pool<ZelTypePlaceholder> placeholders;
    Pool<ZelTypeFnLambda> fn_lambdas;
    Pool<ZelTypeEnum> enums;
    Pool<ZelTypeEnumValue> enum_values;
    Pool<ZelTypeTuple> tuples;
};

// ---------------------------------------------------------------------------

// One semantic type. Made only by the compilation context's create_type.
struct ZelType {
    union Data {
        ZelTypeFn* fn;
        ZelTypeTypeSymbol type_symbol;
        ZelTypeStruct* struct_;
        ZelTypePointer* pointer;
        ZelTypeArray array;
        ZelTypeFixedArray fixed_array;
        ZelTypeSpan* span;
        ZelTypeInt int_;
        ZelTypeFloat float_;
        ZelTypeSubtype* subtype;
        ZelTypePlaceholder* placeholder;
        ZelTypeFnLambda* fn_lambda;
        ZelTypePromise promise;
        ZelTypeModule module;
        ZelTypeEnum* enum_;
        ZelTypeEnumValue* enum_value;
        ZelTypeInfer infer;
        ZelTypeTuple* tuple;
    };

    TypeKind kind;
    std::optional<std::string> name;
    bool is_placeholder = false;
    TypeId id;
    // Both depths, remembered for the kinds whose parts are fixed once made
    // (instances, tuples, arrays), so that a type built from one part used
    // many times (Pair<T, T> over Pair<T, T> ...) is walked once per part,
    // not once per path. -1 until asked.
    mutable int32_t cached_subtype_depth = -1;
    mutable int32_t cached_nesting_depth = -1;
    // Whether an unknown part is held, remembered for the kinds whose parts
    // are fixed once made (wrappers and tuples) when every part walked was
    // fixed too: a chain of references, each made from the one before,
    // then costs one step a type instead of a walk to the bound. -1 until
    // known.
    mutable int8_t cached_holds_unknown = -1;
    std::optional<std::string> display_name;
    std::string global_id;
    Data data;

    // Builds a type of `kind` whose record (when the kind has an out-of-line
    // one) is taken from `pools`.
    ZelType(TypeKind kind, TypeId id, TypeRecordPools& pools);
    ZelType(const ZelType&) = delete;
    ZelType& operator=(const ZelType&) = delete;

    // Copies this type into `dest`, which must have been created with the
    // same kind: the common fields (the id included) and the kind's record,
    // into dest's own record, so that arrays and tables are not shared.
    void clone(ZelType* dest) const;

    ZelType* eval() { return kind == TypeKind::This && data.pointer->elem ? data.pointer->elem : this; }
    // Whether the kind has an element type (`get_elem` may be asked).
    bool has_elem() const;
    ZelType* get_elem() const;
    // Whether an instance without final type is here: this type, or a part it
    // is made of (the element of a pointer, reference, optional, array or
    // span, a function's return and parameters, a lambda's function type, a
    // tuple's elements). With `memo`, the answer for each type made of parts
    // is remembered there, so that a part shared by many types is looked at
    // once.
    bool has_unresolved_subtype(pointer_map<ZelType, bool>* memo = nullptr) const;
    // How many generic instances nest inside each other here; wrappers
    // (pointers, optionals, arrays, tuples, function types) count nothing.
    int subtype_depth() const;
    // How many type constructors nest inside each other here: an instance,
    // a pointer or reference, an optional, an array, span or fixed array, a
    // tuple and a function type each count one. A generic that wraps its own
    // argument on every instantiation grows this without bound even where
    // subtype_depth stays put.
    int nesting_depth() const;

    bool is_raw_pointer() const { return kind == TypeKind::Pointer; }
    bool is_pointer_like() const {
        return kind == TypeKind::Pointer || kind == TypeKind::Reference || kind == TypeKind::MutRef ||
               kind == TypeKind::MoveRef;
    }
    bool is_reference() const {
        return kind == TypeKind::Reference || kind == TypeKind::MutRef || kind == TypeKind::MoveRef;
    }
    bool is_borrow_reference() const { return kind == TypeKind::Reference || kind == TypeKind::MutRef; }
    bool is_lifetime_reference() const {
        return kind == TypeKind::Reference || kind == TypeKind::MutRef || kind == TypeKind::Span;
    }
    bool is_int() const { return kind == TypeKind::Int || kind == TypeKind::Byte || kind == TypeKind::Rune; }
    bool is_int_like() const { return is_int() || kind == TypeKind::Bool; }
    bool is_primitive_abi_type() const {
        switch (kind) {
            case TypeKind::Void:
            case TypeKind::Int:
            case TypeKind::Float:
            case TypeKind::Bool:
            case TypeKind::Byte:
            case TypeKind::Rune:
            case TypeKind::Pointer:
            case TypeKind::Reference:
            case TypeKind::MutRef:
            case TypeKind::Never:
            case TypeKind::Unit:
                return true;
            default:
                return false;
        }
    }

    // The lifetimes of a Reference, MutRef or Span; null for any other kind.
    array<ZelLifetime*>* get_lifetimes() {
        if (kind == TypeKind::Reference || kind == TypeKind::MutRef) return &data.pointer->lifetimes;
        if (kind == TypeKind::Span) return &data.span->lifetimes;
        return nullptr;
    }
};

// Whether the type is unknown (a name or an operand that failed) or built
// around one (`?&unknown`, `Tuple<int, unknown>`, an instance or a function
// type with an unknown part): it stands for that earlier fault, reported
// where it happened.
bool holds_unknown(const ZelType* type);

}  // namespace zk

template <>
struct EnumNameList<zk::TypeKind> {
    static constexpr const char* text = ZK_TYPE_KINDS(ZK_ENUM_NAME_TEXT);
};
