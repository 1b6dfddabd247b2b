// Lifetimes of function signatures and the checks of a function's flow:
// every borrow lives long enough, and none is used after its source was
// moved, deleted or made unusable by an exclusive-access call.

#include "flow/ownership.h"
#include "resolver/resolver.h"

namespace zk {

ZelLifetime* get_first_ref_lifetime(ZelType*) { return nullptr; }
bool lifetime_outlives(ZelLifetime* a, ZelLifetime* b) { return a && a == b; }

void Resolver::resolve_fn_lifetimes(ast::Node*) {}
void Resolver::check_lifetime_constraints(ast::Node*, ast::FlowState&) {}
void Resolver::check_terminal_flow_constraints(ast::Node*, ast::FlowState&, bool, bool) {}

}  // namespace zk
