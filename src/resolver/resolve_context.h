#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "errors/error.h"
#include "sema/builtin_list.h"
#include "resolver/types/generic_resolver.h"
#include "sema/intrinsic.h"
#include "sema/type.h"
#include "util/array.h"
#include "util/flat_pointer_map.h"
#include "util/map.h"
#include "util/name_table.h"
#include "util/revision.h"

namespace zk {

namespace ast {
struct Node;
struct Module;
}  // namespace ast
class Context;
struct ZelLifetime;

// The fixed types made once per compilation context at start-up.
struct SystemTypes {
    ZelType* int_ = nullptr;
    ZelType* int32 = nullptr;
    ZelType* uint32 = nullptr;
    ZelType* int64 = nullptr;
    ZelType* uint64 = nullptr;
    ZelType* uint8 = nullptr;
    ZelType* float_ = nullptr;
    ZelType* float64 = nullptr;
    ZelType* void_ = nullptr;
    ZelType* void_ptr = nullptr;  // a Pointer to void_ of its own, not the interned one
    ZelType* null_ = nullptr;
    ZelType* void_ref = nullptr;  // a Reference to void_ of its own
    ZelType* byte_ = nullptr;
    ZelType* rune_ = nullptr;
    ZelType* str_lit = nullptr;  // a Pointer to byte_ of its own
    ZelType* any = nullptr;
    ZelType* string = nullptr;
    ZelType* bool_ = nullptr;
    ZelType* array = nullptr;     // Array kind without element
    ZelType* optional = nullptr;  // Optional kind without element
    ZelType* promise = nullptr;   // never set
    ZelType* undefined = nullptr;
    ZelType* zeroinit = nullptr;
    ZelType* never_ = nullptr;
    ZelType* lambda = nullptr;  // the struct "Lambda"
    ZelType* span = nullptr;    // Span kind without element
    ZelType* unit = nullptr;
    ZelType* tuple = nullptr;  // Tuple without elements
};

constexpr size_t TYPE_KIND_COUNT = static_cast<size_t>(TypeKind::__COUNT);
static_assert(TYPE_KIND_COUNT == 37);

using IntrinsicNameTable = name_map<IntrinsicSymbol>;

// Bits of ResolveContext::lang_flags that ask for console traces.
enum LangFlag : uint32_t {
    LANG_FLAG_VERBOSE_LIFETIMES = 4,
    LANG_FLAG_VERBOSE_GENERICS = 8,
};

// State shared by every resolver of one compilation context: the builtins,
// the system types, the interning tables, the intrinsic tables, the runtime
// types and the diagnostic handler. It points to records of the compilation
// context but owns none of them.
struct ResolveContext {
    Context* allocator;  // creates every type, node, member and lifetime
    GenericResolver generics;
    BuiltinList builtins;
    SystemTypes system_types;
    array<ast::Node*> internal_methods;
    // Every function definition the resolvers made, and how many of them
    // `Resolver::note_made_fns` has gone through: a generated lambda marks
    // the body it sits in as one that holds a function. A module's bodies
    // may get lambdas while another module is checked, so this is shared.
    array<ast::Node*> made_fns;
    size_t made_fns_noted = 0;
    // Set for good once a generated lambda sat where no body could be
    // marked: from then on the function walk enters every body.
    bool walk_all_bodies = false;
    map<ZelType*, ZelType*> array_of;
    map<ZelType*, ZelType*> span_of;
    map<ZelType*, ZelType*> mut_span_of;
    name_table<ZelType*> fixed_array_of;
    // Pointer types by kind and element: asked for at every `&`, `*` and
    // receiver, so an open table (one probe) rather than a node-based map.
    // A pointer to no element (`null` stands for an unknown one) has its own
    // slot, the table's keys being non-null.
    std::array<flat_pointer_map<ZelType*, ZelType*>, TYPE_KIND_COUNT> pointer_of;
    std::array<ZelType*, TYPE_KIND_COUNT> pointer_to_nothing{};
    ErrorHandler error_handler;  // empty while none is installed
    uint32_t lang_flags = 0;
    name_table<ZelType*> composite_types;
    map<ZelType*, ZelType*> promise_of;
    map<ZelType*, ZelType*> shared_of;
    // A generic struct to its instance over its own parameters: the type of
    // `this` in its methods, asked for at every use of `this`.
    flat_pointer_map<ZelType*, ZelType*> this_instance_of;
    name_table<ZelType*> tuple_types;
    // Global ids too long to be carried whole (Resolver::compact_global_id)
    // to the number that stands for each.
    name_table<uint32_t> long_global_ids;
    // "{module global id}.{declaration name}" to symbol.
    IntrinsicNameTable intrinsic_symbols;
    map<IntrinsicSymbol, ast::Node*> intrinsic_decls;
    ZelType* rt_array_type = nullptr;
    ZelType* rt_span_type = nullptr;
    ZelType* rt_promise_type = nullptr;
    ZelType* rt_shared_type = nullptr;
    ZelType* rt_result_type = nullptr;
    ZelType* rt_lambda_type = nullptr;
    ZelType* rt_string_type = nullptr;
    ZelType* rt_error_type = nullptr;
    ZelType* rt_unit_type = nullptr;
    ZelType* rt_empty_bind_type = nullptr;
    ast::Node* rt_enum_base = nullptr;
    ZelType* rt_sized_interface = nullptr;
    ZelType* rt_allow_unsized_interface = nullptr;
    ZelLifetime* static_lifetime = nullptr;

    // The language revision, which decides the intrinsic table. The
    // compilation context passes its own revision when it builds this record.
    Revision revision;

    // The same table as `intrinsic_symbols`, split by module global id, and
    // for each module asked about, that module's part (null when it declares
    // no intrinsic). Declarations are asked about one by one while modules
    // are resolved; this way a query is two hash lookups on text that exists
    // already, and a module without intrinsics answers at once.
    name_map<IntrinsicNameTable> intrinsic_names_by_module;
    map<const ast::Module*, const IntrinsicNameTable*> intrinsic_module_cache;

    ResolveContext(Context* allocator_, Revision revision_)
        : allocator(allocator_), revision(revision_) {}
    ResolveContext(const ResolveContext&) = delete;
    ResolveContext& operator=(const ResolveContext&) = delete;

    // Binds a module-qualified name to a symbol in both forms of the table.
    void add_intrinsic_name(std::string_view module_id, std::string_view name, IntrinsicSymbol symbol);
    // The intrinsic-name entries of a module, or null when it has none.
    const IntrinsicNameTable* intrinsic_names_of(const ast::Module* module);
};

}  // namespace zk
