#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "ast/module.h"
#include "ast/node.h"
#include "errors/error.h"
#include "resolver/resolve_context.h"
#include "resolver/resolve_scope.h"
#include "sema/intrinsic.h"
#include "sema/members.h"
#include "sema/type.h"
#include "util/array.h"
#include "util/map.h"

namespace zk {

// The checker over the state that all resolvers of one compilation context
// share. Resolvers are cheap: one is made wherever one is needed, and many
// may exist over one ResolveContext at a time.
class Resolver {
public:
    explicit Resolver(ResolveContext* ctx) : m_ctx(ctx) {}
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    ResolveContext* context() const { return m_ctx; }
    ast::Module* current_module() const { return m_module; }
    void set_current_module(ast::Module* module) { m_module = module; }

    // ---- Start-up ----------------------------------------------------------

    // Creates the system types, the "static" lifetime, the "Lambda" struct,
    // the primitive names and the intrinsic-name table. Once per context: a
    // second call does nothing.
    void context_init_primitives();
    // Makes `name` a builtin type name for `type`.
    void add_primitive(const std::string& name, ZelType* type);
    ZelType* create_type_symbol(std::optional<std::string> name, ZelType* type);
    // Appends the module's exports, in order, to the builtins.
    void context_init_builtins(ast::Module* module);

    // ---- Intrinsics --------------------------------------------------------

    // The intrinsic symbol of a declaration, cached on the node once found.
    IntrinsicSymbol resolve_intrinsic_symbol(ast::Node* node);
    // Makes the intrinsics module's functions the declarations of their symbols.
    void register_intrinsic_decls(ast::Module* module);
    ast::Node* get_intrinsic_decl(IntrinsicSymbol symbol) const;
    // Whether a builtin type meets an operator trait by itself.
    bool builtin_satisfies_intrinsic(ZelType* type, IntrinsicSymbol symbol) const;
    // Whether a struct implements the interface of a module-qualified
    // intrinsic name such as "std.ops.IndexMut".
    bool has_interface_impl(ZelTypeStruct* struct_record, std::string_view name) const;
    // The intrinsic symbols of an interface and of the interfaces it embeds.
    array<IntrinsicSymbol> interface_get_intrinsics(ZelType* interface_type);

    // ---- Small lookups -----------------------------------------------------

    // The first builtin named `name`, or null.
    ast::Node* get_builtin(std::string_view name) const { return m_ctx->builtins.find(name); }
    static ZelType* node_get_type(ast::Node* node);
    static ZelType* to_value_type(ZelType* type) {
        return type && type->kind == TypeKind::TypeSymbol ? type->data.type_symbol.giving_type : type;
    }

    // ---- Type constructors -------------------------------------------------

    ast::Node* create_node(ast::NodeType type);
    ZelType* create_type(TypeKind kind);
    // A new, uninterned type of a pointer kind over `elem`.
    ZelType* create_pointer_type(ZelType* elem, TypeKind kind);
    ZelType* create_int_type(int32_t bit_count, bool is_unsigned);
    ZelType* create_float_type(int32_t bit_count);
    // A generated variable declaration with no type written.
    ast::Node* get_dummy_var(const std::string& name, ast::Node* expr);
    // The one type of `kind` (Pointer, Reference, MutRef, MoveRef or
    // Optional) over `elem` in this context.
    ZelType* get_pointer_type(ZelType* elem, TypeKind kind);

    // ---- Type text (built with the type-text work) -------------------------

    std::string resolve_global_id(ast::Node* node);

    // ---- Diagnostics -------------------------------------------------------

    // Hands a diagnostic at the node's main token to the installed handler.
    // With none installed, a command-line host prints it and exits with
    // status 1; an embedded host gets std::runtime_error instead.
    template <typename... Args>
    void error(ast::Node* node, fmt::format_string<Args...> format, Args&&... args) {
        report(node, fmt::format(format, std::forward<Args>(args)...), {});
    }
    template <typename... Args>
    void error_with_notes(ast::Node* node, array<Note> notes, fmt::format_string<Args...> format,
                          Args&&... args) {
        report(node, fmt::format(format, std::forward<Args>(args)...), std::move(notes));
    }
    void report(ast::Node* node, std::string message, array<Note> notes);

private:
    ResolveContext* m_ctx;
    ast::Module* m_module = nullptr;
    ast::Node* m_subtype_origin = nullptr;    // the node that caused the instantiation in progress
    ZelType* m_resolving_subtype = nullptr;  // the instance being resolved
    map<ast::Node*, map<int, ast::Node*>> m_tuple_projection_nodes;
    map<ast::Node*, map<ZelStructMember*, ast::Node*>> m_field_projection_nodes;
    map<ZelType*, TypeList> m_where_traits;  // extra traits of a placeholder from where clauses
};

}  // namespace zk
