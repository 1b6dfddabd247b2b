/*
 * Sets up a context with its built-in types, the primitive names bound to them and the table of
 * intrinsic names. context_init_primitives creates the types first, registers names for them
 * through add_primitive, and last hands each intrinsic to add_intrinsic_name.
 * context_init_builtins puts a module's exports into the same builtins list that holds the
 * primitives. Intrinsics are stored by full name and again by module, with a per-module cache in
 * front that intrinsic_names_of fills on demand.
 */
#include <string_view>

#include "context/context.h"
#include "resolver/intrinsic_names.h"
#include "resolver/resolver.h"

namespace zk {

// Stores the symbol under the joined name ("a.b" and "c" give "a.b.c") and again in the table of
// its module. Registering a name twice replaces the earlier symbol in both places.
void ResolveContext::add_intrinsic_name(std::string_view module_id, std::string_view name, IntrinsicSymbol symbol) {
    std::string qualified;
    qualified.reserve(module_id.size() + 1 + name.size());
    qualified.append(module_id).append(".").append(name);
    intrinsic_symbols.insert_or_assign(std::move(qualified), symbol);

    auto module_it = intrinsic_names_by_module.find(module_id);
    if (module_it == intrinsic_names_by_module.end()) {
        module_it = intrinsic_names_by_module.emplace(std::string(module_id), IntrinsicNameTable{}).first;
    }
    module_it->second.insert_or_assign(std::string(name), symbol);
    // A module asked about before this name existed may be cached as having
    // no intrinsics.
    intrinsic_module_cache.clear();
}

// Returns null for a module without intrinsics. That answer is cached too, so the global id is
// looked up once per module until the next registration clears the cache.
const IntrinsicNameTable* ResolveContext::intrinsic_names_of(const ast::Module* module) {
    auto [it, inserted] = intrinsic_module_cache.try_emplace(module, nullptr);
    if (inserted) {
        auto found = intrinsic_names_by_module.find(module->global_id());
        if (found != intrinsic_names_by_module.end()) it->second = &found->second;
    }
    return it->second;
}

// The type must not be null, as its placeholder flag is read here. The flag is copied at this
// moment, so a later change on the type does not reach the symbol.
ZelType* Resolver::create_type_symbol(std::optional<std::string> name, ZelType* type) {
    ZelType* symbol = create_type(TypeKind::TypeSymbol);
    symbol->name = std::move(name);
    symbol->data.type_symbol.giving_type = type;
    symbol->data.type_symbol.underlying_type = type;
    symbol->is_placeholder = type->is_placeholder;
    symbol->data.type_symbol.is_placeholder = type->is_placeholder;
    return symbol;
}

// The name is written into the type object itself, so one type cannot serve two names: a second
// call would overwrite the first. The node's type is a symbol around the type, not the type, and
// its Primitive kind is what makes declare_symbol refuse the name.
void Resolver::add_primitive(const std::string& name, ZelType* type) {
    ast::Node* node = create_node(ast::NodeType::Primitive);
    node->name = name;
    type->name = name;
    m_ctx->builtins.add(node);
    type->global_id = name;
    node->resolved_type = create_type_symbol(name, type);
}

void Resolver::context_init_primitives() {
    SystemTypes& t = m_ctx->system_types;
    // The first type created below doubles as the mark of a finished setup, so a second call adds
    // neither types nor names.
    if (t.any) return;

    // The creation order fixes the type ids.
    t.any = create_type(TypeKind::Any);
    t.byte_ = create_type(TypeKind::Byte);
    t.rune_ = create_type(TypeKind::Rune);
    t.uint8 = create_int_type(8, true);
    t.int_ = create_int_type(32, false);
    t.int32 = create_int_type(32, false);
    t.uint32 = create_int_type(32, true);
    t.int64 = create_int_type(64, false);
    t.uint64 = create_int_type(64, true);
    t.float_ = create_float_type(32);
    t.float64 = create_float_type(64);
    t.void_ = create_type(TypeKind::Void);
    t.void_ptr = create_pointer_type(t.void_, TypeKind::Pointer);
    t.null_ = create_type(TypeKind::Null);
    t.void_ref = create_pointer_type(t.void_, TypeKind::Reference);
    t.bool_ = create_type(TypeKind::Bool);
    t.string = create_type(TypeKind::String);
    // Built directly, without an entry in the pointer cache, so a byte pointer made by
    // get_pointer_type is a different object. can_assign compares with this address when it lets a
    // literal become a string.
    t.str_lit = create_pointer_type(t.byte_, TypeKind::Pointer);
    t.array = create_type(TypeKind::Array);
    t.span = create_type(TypeKind::Span);
    t.optional = create_type(TypeKind::Optional);
    t.undefined = create_type(TypeKind::Undefined);
    t.zeroinit = create_type(TypeKind::ZeroInit);
    t.never_ = create_type(TypeKind::Never);
    t.unit = create_type(TypeKind::Unit);
    t.tuple = create_type(TypeKind::Tuple);

    m_ctx->rt_unit_type = t.unit;
    m_ctx->static_lifetime = m_ctx->allocator->create_lifetime("static", LifetimeKind::Static, nullptr, nullptr);

    // The layout every lambda value has: code pointer, bound-data size, bound data.
    t.lambda = create_type(TypeKind::Struct);
    t.lambda->display_name = "Lambda";
    t.lambda->name = "Lambda";
    ZelTypeStruct* lambda = t.lambda->data.struct_;
    lambda->kind = ContainerKind::Struct;
    // Comes from the cache and is therefore not the same object as void_ptr above.
    ZelType* void_pointer = get_pointer_type(t.void_, TypeKind::Pointer);
    lambda->add_member(m_ctx->allocator, "ptr", get_dummy_var("ptr", nullptr), void_pointer, true);
    lambda->add_member(m_ctx->allocator, "size", get_dummy_var("size", nullptr), t.uint32, true);
    lambda->add_member(m_ctx->allocator, "data", get_dummy_var("data", nullptr), void_pointer, true);

    add_primitive("bool", t.bool_);
    add_primitive("string", t.string);
    add_primitive("any", t.any);
    add_primitive("void", t.void_);
    add_primitive("int", t.int_);
    add_primitive("int64", t.int64);
    add_primitive("byte", t.byte_);
    add_primitive("rune", t.rune_);
    add_primitive("float", t.float_);
    add_primitive("float64", t.float64);
    add_primitive("uint8", t.uint8);
    // These names get Int types of their own, distinct from the system
    // types of the same width (so "int" and "int32" have different ids).
    add_primitive("int8", create_int_type(8, false));
    add_primitive("int16", create_int_type(16, false));
    add_primitive("int32", create_int_type(32, false));
    add_primitive("uint", create_int_type(32, true));
    add_primitive("uint16", create_int_type(16, true));
    add_primitive("uint32", create_int_type(32, true));
    add_primitive("uint64", create_int_type(64, true));
    add_primitive("never", t.never_);
    add_primitive("Unit", t.unit);
    add_primitive("Tuple", t.tuple);

    for (const IntrinsicName& entry : intrinsic_names(m_ctx->revision)) {
        std::string_view qualified = entry.qualified_name;
        // The module part may hold dots itself, so the split is at the last one: "a.b.c" gives
        // module "a.b" and name "c". Each entry needs a dot; without one both parts would be the
        // whole name, as npos + 1 is 0.
        size_t dot = qualified.rfind('.');
        m_ctx->add_intrinsic_name(qualified.substr(0, dot), qualified.substr(dot + 1), entry.symbol);
    }
}

void Resolver::context_init_builtins(ast::Module* module) {
    for (ast::Node* node : module->exports) m_ctx->builtins.add(node);
}

}  // namespace zk
