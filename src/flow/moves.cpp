// Moves and their sinks, temporary owners, destruction and cleanup lists.

#include "flow/ownership.h"
#include "resolver/resolver.h"

namespace zk {

void collect_fn_nodes_from_decl(ast::Node*, array<ast::Node*>&) {}

void Resolver::track_move_sink(ast::Node*, ast::Node*, ZelType*, ast::Node*, ZelType*) {}
bool Resolver::should_destroy(ast::Node*, ZelType*) { return false; }
bool Resolver::should_move_temp_expr(ast::Node*, ZelType*) { return false; }
ast::Node* Resolver::ensure_temp_owner(ast::Node*, ZelType*, ResolveScope&, bool) { return nullptr; }

}  // namespace zk
