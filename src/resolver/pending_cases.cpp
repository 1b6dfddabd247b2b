// The ownership steps and hooks whose analysis is not built yet: they read
// nothing and report nothing, so the checks call them where a value is
// moved, sunk or needs a temporary owner and the module passes run their
// closing steps over every function.

#include "resolver/resolver.h"

namespace zk {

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
