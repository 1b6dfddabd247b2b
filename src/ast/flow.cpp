#include "ast/flow.h"

#include <algorithm>
#include <unordered_set>

namespace zk::ast {

void FlowState::add_terminal(Node* node) {
    if (!node) return;
    if (std::find(terminals.begin(), terminals.end(), node) != terminals.end()) return;
    terminals.add(node);
}

void FlowState::add_ref_edge(Node* from, Node* to, int64_t edge_offset) {
    if (!from || !to || from == to) return;
    ref_edges[from].add(to);
    ref_edge_offsets[from].add(edge_offset);
}

void FlowState::add_sink_edge(Node* from, Node* to, SinkKind kind) {
    if (!from || !to) return;
    auto [it, inserted] = sink_edges.try_emplace(from, SinkEdge{to, kind});
    if (inserted) return;
    // Once a value may have been moved on some path it stays "maybe".
    bool maybe = it->second.kind == SinkKind::Maybe || kind == SinkKind::Maybe;
    it->second.target = to;
    it->second.kind = maybe ? SinkKind::Maybe : kind;
}

bool FlowState::is_sunk(Node* node) const { return sink_edges.has_key(node); }

bool FlowState::is_maybe_sunk(Node* node) const {
    const SinkEdge* edge = sink_edges.get(node);
    return edge && edge->kind == SinkKind::Maybe;
}

Node* FlowState::sink_target(Node* node) const {
    const SinkEdge* edge = sink_edges.get(node);
    return edge ? edge->target : nullptr;
}

uint64_t FlowState::current_edge_offset(Node* node) const {
    const uint64_t* offset = edge_offsets.get(node);
    return offset ? *offset : 0;
}

void FlowState::bump_edge_offset(Node* node) {
    if (!node) return;
    const array<Node*>* edges = ref_edges.get(node);
    edge_offsets[node] = edges ? edges->size() : 0;
}

void FlowState::copy_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset) {
    if (!to || !from || to == from) return;
    array<Node*>& copies = copy_edges[to];
    if (std::find(copies.begin(), copies.end(), from) == copies.end()) copies.add(from);
    copy_existing_ref_edges(to, from, fallback_to_source, edge_offset);
}

void FlowState::copy_existing_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset) {
    if (!to || !from || to == from) return;
    const array<Node*>* start = ref_edges.get(from);
    if (!start || start->empty()) {
        if (fallback_to_source) add_ref_edge(to, from, edge_offset);
        return;
    }
    // Depth-first over every edge (live or not); the nodes without edges of
    // their own are the storage that `from` really borrows.
    array<Node*> stack(start->begin(), start->end());
    std::unordered_set<Node*> visited;
    array<Node*> leaves;
    while (!stack.empty()) {
        Node* node = stack.pop();
        if (!visited.insert(node).second) continue;
        const array<Node*>* edges = ref_edges.get(node);
        if (edges && !edges->empty()) {
            stack.insert(stack.end(), edges->begin(), edges->end());
        } else if (node != to) {
            leaves.add(node);
        }
    }
    // Appended after the walk: `to` may itself be on the path and its list
    // must not change while it is being read.
    for (Node* leaf : leaves) add_ref_edge(to, leaf, edge_offset);
}

}  // namespace zk::ast
