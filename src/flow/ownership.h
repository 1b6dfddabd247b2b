#pragma once

// Free functions of the ownership and lifetime analysis that more than one
// of its steps reads: borrow roots, the borrow-propagation test of types,
// lifetime order, and the function summaries read at call sites.

#include <string>

#include "ast/flow.h"
#include "ast/node.h"
#include "util/array.h"

namespace zk {

class Resolver;
struct ZelType;
struct ZelLifetime;

// ---- Borrow sources (flow/borrow_sources.cpp) ------------------------------

// Whether values of `type` may carry borrows into what they are stored in:
// a borrowing type, or one whose value type is a type parameter.
bool type_may_propagate_borrow_deps(Resolver& resolver, ZelType* type);
// Appends to `out` (once each) the storage that `source` borrows through
// its live ref edges; `source` itself when it borrows nothing and
// `fallback_to_source` is set.
void append_leaf_borrow_roots(const ast::FlowState& flow, ast::Node* source, array<ast::Node*>& out,
                              bool fallback_to_source);
// The storage an expression refers to: the live leaves of its root, or the
// root itself when that borrows nothing.
void collect_expr_borrow_roots(Resolver& resolver, const ast::FlowState& flow, ast::Node* expr,
                               array<ast::Node*>& out);

// ---- Lifetimes (flow/lifetimes.cpp) -----------------------------------------

// The first lifetime of a reference, mutable reference or span type
// (through optionals and subtypes), or null.
ZelLifetime* get_first_ref_lifetime(ZelType* type);
// Whether `a` is `b` or outlives it through the `outlives` lists.
bool lifetime_outlives(ZelLifetime* a, ZelLifetime* b);

// ---- Function summaries (flow/summaries.cpp) -------------------------------

// The prototype whose summaries a call reads, or null.
ast::FnProto* get_call_effect_proto(ast::Node* call_node);
// The text naming why an access is exclusive ("call to mut method 'x'
// requires exclusive access", ...).
std::string describe_exclusive_access_source(ast::Node* node);

// ---- Call summaries (flow/summaries.cpp) ------------------------------------

// The declaration whose prototype carries the summaries of `decl`: a
// generated function's original, a lambda a variable is initialised with,
// or the declaration itself; null for null.
ast::Node* get_summary_decl(ast::Node* decl);
// Whether a call with the effect prototype `proto` is a call of an instance
// method through a member access.
bool call_has_instance_receiver(ast::Node* call_node, const ast::FnProto* proto);
// Adds to `out_params` (ascending, no duplicates) the positions of `params`
// reachable from `start` over copy edges, `start` included; sets
// `*out_reaches_this` (when given) when a `this` is reached.
void collect_copy_edge_reachable_params(const ast::FlowState& flow, const array<ast::Node*>& params,
                                        ast::Node* start, array<int32_t>& out_params, bool* out_reaches_this);

}  // namespace zk
