// Function summaries read at call sites (which parameters flow into `this`
// and the result, which captures a lambda moves or needs exclusively) and
// the exclusive-access analysis of a module.

#include "flow/ownership.h"
#include "resolver/resolver.h"

namespace zk {

ast::FnProto* get_call_effect_proto(ast::Node*) { return nullptr; }
std::string describe_exclusive_access_source(ast::Node*) { return "this mut call"; }

void Resolver::compute_receiver_copy_edge_summary(ast::Node*) {}
void Resolver::finalize_lifetime_flow(ast::Node*) {}
void Resolver::compute_exclusive_access_summaries(const array<ast::Node*>&) {}
void Resolver::apply_exclusive_access_effects(const array<ast::Node*>&) {}
void Resolver::apply_call_capture_move_effects(ast::Node*, ZelType*, ast::Node*) {}

}  // namespace zk
