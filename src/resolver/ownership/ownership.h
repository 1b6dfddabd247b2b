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
struct ResolveScope;
struct ZelType;
struct ZelLifetime;

// ---- Borrow sources (ownership/borrow_sources.cpp) -------------------------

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

// ---- Lifetimes (ownership/lifetimes.cpp) ------------------------------------

// The first lifetime of a reference, mutable reference or span type
// (through optionals and subtypes), or null.
ZelLifetime* get_first_ref_lifetime(ZelType* type);
// Whether `a` is `b` or outlives it through the `outlives` lists.
bool lifetime_outlives(ZelLifetime* a, ZelLifetime* b);
// Whether the function's summary says that the storage of `leaf` (a
// parameter or `this`) flows into the returned value, so that returning a
// borrow of it is fine.
bool return_summary_allows_leaf(ast::Node* function, ast::Node* leaf);

// ---- Function summaries (ownership/summaries.cpp) --------------------------

// The prototype whose summaries a call reads, or null.
ast::FnProto* get_call_effect_proto(ast::Node* call_node);
// The text naming why an access is exclusive ("call to mut method 'x'
// requires exclusive access", ...).
std::string describe_exclusive_access_source(ast::Node* node);

// ---- Borrow sources: direct borrows and intrinsic arguments ----------------
// (ownership/borrow_sources.cpp)

// Whether storing `expr` (of `from_type`) into a destination of `to_type`
// borrows the expression's storage itself (a ref edge) rather than copying
// what it borrows: only for reference destinations, and only for an
// address-of, a move reference cast to a reference, or a move reference
// coerced where that is allowed.
bool expr_creates_direct_borrow(Resolver& resolver, ast::Node* expr, ZelType* from_type, ZelType* to_type,
                                const ResolveScope* scope);
// Whether a move reference may be handed on as a borrow of the same
// element type: inside unsafe blocks and in managed modules.
bool allows_move_ref_borrow_coercion(Resolver& resolver, ast::Node* value, ZelType* from_type, ZelType* to_type,
                                     const ResolveScope* scope);
// Whether a copy from `expr` that finds no borrows falls back to borrowing
// the expression's storage itself: references and borrowing parameters.
bool expr_can_fallback_to_borrow_source(ast::Node* expr);

// Casts, try expressions and parentheses pass a value through unchanged:
// the expression inside them all.
ast::Node* skip_wrappers(ast::Node* expr);
// The operand of the copy annotation intrinsic without casts, parentheses,
// try expressions and address-of operators.
ast::Node* unwrap_lifetime_copy_intrinsic_arg(ast::Node* expr);

// ---- Call summaries (ownership/summaries.cpp) -------------------------------

// The declaration whose prototype carries the summaries of `decl`: a
// generated function's original, a lambda a variable is initialised with,
// or the declaration itself; null for null.
ast::Node* get_summary_decl(ast::Node* decl);
// The declaration a call's callee names: the generated function of a
// generic call, else the callee identifier's declaration or the member
// access's resolved declaration; null for anything else.
ast::Node* call_callee_decl(ast::Node* call_node);
// Whether a call with the effect prototype `proto` is a call of an instance
// method through a member access.
bool call_has_instance_receiver(ast::Node* call_node, const ast::FnProto* proto);
// Adds to `out_params` (ascending, no duplicates) the positions of `params`
// reachable from `start` over copy edges, `start` included; sets
// `*out_reaches_this` (when given) when a `this` is reached.
void collect_copy_edge_reachable_params(const ast::FlowState& flow, const array<ast::Node*>& params,
                                        ast::Node* start, array<int32_t>& out_params, bool* out_reaches_this);

}  // namespace zk
