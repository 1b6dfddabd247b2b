#pragma once

#include <cstdint>

#include "ast/forward.h"
#include "util/array.h"
#include "util/lazy_map.h"

namespace zk::ast {

struct Node;

// Whether a move or delete happened on every path or on some paths only.
enum class SinkKind : uint32_t { Definite = 0, Maybe = 1 };

struct SinkEdge {
    Node* target = nullptr;
    SinkKind kind = SinkKind::Definite;
};

// The ownership graph of one function: who borrows from whom, who holds
// copies of whose borrows, what was moved or deleted, and which borrows an
// exclusive-access call made unusable. A plain value: copying it copies the
// containers, never the nodes or lifetimes they point to.
//
// Every function and every block carries one, and most of their maps stay
// empty (a block without borrows, a function without moves). Each map is
// therefore a `lazy_map`: one null pointer until its first write, so an
// empty flow state costs nothing to build, copy or destroy, and readers see
// an empty map. `terminals`, a plain array, allocates nothing while empty.
struct FlowState {
    lazy_map<Node*, array<Node*>> ref_edges;
    lazy_map<Node*, array<int64_t>> ref_edge_offsets;
    lazy_map<Node*, array<Node*>> copy_edges;
    lazy_map<Node*, SinkEdge> sink_edges;
    lazy_map<Node*, SinkEdge> invalidate_edges;
    lazy_map<Node*, array<Node*>> invalidate_exempt_terminals;
    lazy_map<Node*, uint64_t> edge_offsets;
    lazy_map<Node*, int64_t> terminal_last_use;
    lazy_map<Node*, Node*> terminal_last_use_node;
    array<Node*> terminals;
    lazy_map<Node*, ZelLifetime*> terminal_lifetimes;

    void add_terminal(Node* node);
    void add_ref_edge(Node* from, Node* to, int64_t edge_offset);
    void add_sink_edge(Node* from, Node* to, SinkKind kind);
    // An exclusive-access call made every borrow of `root` unusable; the
    // later call replaces an earlier one.
    void add_invalidate_edge(Node* root, Node* call);
    // A terminal that the invalidation of `root` does not affect (the
    // holder through which the exclusive access is made).
    void add_invalidate_exempt_terminal(Node* root, Node* terminal);
    // The last use of a declaration seen so far, at `offset` by `use_node`.
    void note_last_use(Node* decl, int64_t offset, Node* use_node);
    // A terminal whose required lifetime is not the default one.
    void set_terminal_lifetime(Node* terminal, ZelLifetime* lifetime);
    bool is_sunk(Node* node) const;
    bool is_maybe_sunk(Node* node) const;
    Node* sink_target(Node* node) const;
    uint64_t current_edge_offset(Node* node) const;
    void bump_edge_offset(Node* node);
    // The state before a branch; each branch works on its own copy.
    FlowState fork() const { return *this; }
    // Joins another branch into this one: what happened on one path only
    // becomes "maybe", borrows and copies are the union of both paths, and
    // a last use is the later of the two. `other` is left as it is.
    void merge(const FlowState& other);
    void copy_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset);
    void copy_existing_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset);
    // Appends to `leaves` (once each) the storage that `start` borrows,
    // through its ref edges and, from nodes that borrow nothing themselves,
    // through the copies they hold. Every edge counts, live or not.
    void collect_borrow_leaves(Node* start, array<Node*>& leaves) const;
};

}  // namespace zk::ast
