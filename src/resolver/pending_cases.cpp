// Cases and module steps whose checking is added by the work on functions,
// variables, types, names, expressions, statements and ownership. Until a
// case is written here it gives no type and reports nothing, so that the
// module passes run over every kind of tree; each one moves to its own file
// when it is written.

#include "resolver/resolver.h"

namespace zk {

// ---- Node cases ------------------------------------------------------------------

ZelType* Resolver::case_enum_decl(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_enum_variant(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_subtype_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_typedef_decl(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_extern_decl(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_construct_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_type_info_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_switch_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_case_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_throw_stmt(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_try_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }
ZelType* Resolver::case_await_expr(ast::Node*, ResolveScope&, uint32_t) { return nullptr; }

// Until destructuring is checked, the names a pattern binds take a type that
// fits everything and count as set by the pattern, so that their uses report
// nothing the pattern caused.
namespace {

void settle_pattern_bindings(Resolver& resolver, ast::Node* pattern, const Scope* scope) {
    if (!pattern || pattern->type != ast::NodeType::DestructureDecl || !scope) return;
    for (ast::Node* field_node : pattern->data.destructure_decl->fields) {
        const ast::DestructureField* field = field_node->data.destructure_field;
        if (field->nested) {
            settle_pattern_bindings(resolver, field->nested, scope);
        } else if (field->binding_name) {
            ast::Node* var = scope->find_one(field->binding_name->get_name(), true);
            if (var && var->type == ast::NodeType::VarDecl && var->data.var_decl->identifier == field->binding_name &&
                !var->resolved_type) {
                var->resolved_type = resolver.create_type(TypeKind::Unknown);
                if (!var->data.var_decl->initialized_at) var->data.var_decl->initialized_at = pattern;
            }
        }
    }
}

}  // namespace

ZelType* Resolver::case_destructure_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    settle_pattern_bindings(*this, node, scope.block ? scope.block->scope : nullptr);
    return nullptr;
}

// ---- Ownership steps that close a module -------------------------------------------
// No function has a type or a flow graph while the function and body cases
// give none, so there is nothing for these steps to read or report yet.

void Resolver::resolve_fn_lifetimes(ast::Node*) {}
void Resolver::compute_receiver_copy_edge_summary(ast::Node*) {}
void Resolver::finalize_lifetime_flow(ast::Node*) {}
void Resolver::check_lifetime_constraints(ast::Node*, ast::FlowState&) {}
void Resolver::compute_exclusive_access_summaries(const array<ast::Node*>&) {}
void Resolver::apply_exclusive_access_effects(const array<ast::Node*>&) {}
void collect_fn_nodes_from_decl(ast::Node*, array<ast::Node*>&) {}

// ---- Ownership hooks of the expression checks ------------------------------------
// Nothing is moved, destroyed or owned by a temporary until the ownership
// analysis gives these their effect.

void Resolver::track_move_sink(ast::Node*, ast::Node*, ZelType*, ast::Node*, ZelType*) {}
bool Resolver::should_destroy(ast::Node*, ZelType*) { return false; }
bool Resolver::should_move_temp_expr(ast::Node*, ZelType*) { return false; }
ast::Node* Resolver::ensure_temp_owner(ast::Node*, ZelType*, ResolveScope&, bool) { return nullptr; }
void Resolver::apply_call_capture_move_effects(ast::Node*, ZelType*, ast::Node*) {}

}  // namespace zk
