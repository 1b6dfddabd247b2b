#include "ast/flow.h"

#include <algorithm>
#include <unordered_map>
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

void FlowState::add_invalidate_edge(Node* root, Node* call) {
    if (!root || !call || root == call) return;
    invalidate_edges[root] = SinkEdge{call, SinkKind::Definite};
}

void FlowState::add_invalidate_exempt_terminal(Node* root, Node* terminal) {
    if (!root || !terminal || root == terminal) return;
    array<Node*>& exempt = invalidate_exempt_terminals[root];
    if (std::find(exempt.begin(), exempt.end(), terminal) == exempt.end()) exempt.add(terminal);
}

void FlowState::note_last_use(Node* decl, int64_t offset, Node* use_node) {
    if (!decl) return;
    terminal_last_use[decl] = offset;
    terminal_last_use_node[decl] = use_node;
}

void FlowState::set_terminal_lifetime(Node* terminal, ZelLifetime* lifetime) {
    if (!terminal) return;
    terminal_lifetimes[terminal] = lifetime;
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

namespace {

// Sinks and invalidations join the same way: one path only, or either path
// "maybe", gives "maybe"; the kept flow's target stays.
void merge_sink_map(lazy_map<Node*, SinkEdge>& mine, const lazy_map<Node*, SinkEdge>& other) {
    if (mine.empty() && other.empty()) return;
    for (auto& [node, edge] : mine) {
        if (!other.has_key(node)) edge.kind = SinkKind::Maybe;
    }
    for (const auto& [node, edge] : other) {
        auto [it, inserted] = mine.try_emplace(node, SinkEdge{edge.target, SinkKind::Maybe});
        if (!inserted && edge.kind == SinkKind::Maybe) it->second.kind = SinkKind::Maybe;
    }
}

// Appends the targets of `from` that `to` lacks, in order. `on_append` gets
// the index in `from` of each appended target.
template <typename OnAppend>
void append_missing(array<Node*>& to, const array<Node*>& from, OnAppend&& on_append) {
    std::unordered_set<Node*> present(to.begin(), to.end());
    for (size_t i = 0; i < from.size(); ++i) {
        if (present.insert(from[i]).second) {
            to.add(from[i]);
            on_append(i);
        }
    }
}

}  // namespace

void FlowState::merge(const FlowState& other) {
    if (&other == this) return;
    merge_sink_map(sink_edges, other.sink_edges);
    merge_sink_map(invalidate_edges, other.invalidate_edges);

    for (const auto& [root, terminals_of_other] : other.invalidate_exempt_terminals) {
        array<Node*>& exempt = invalidate_exempt_terminals[root];
        append_missing(exempt, terminals_of_other, [](size_t) {});
    }

    for (const auto& [node, targets] : other.ref_edges) {
        const array<int64_t>* other_offsets = other.ref_edge_offsets.get(node);
        auto offset_at = [&](size_t i) {
            return other_offsets && i < other_offsets->size() ? (*other_offsets)[i] : int64_t{-1};
        };
        array<Node*>* mine = ref_edges.get(node);
        if (!mine) {
            ref_edges[node] = targets;
            array<int64_t>& offsets = ref_edge_offsets[node];
            offsets.clear();
            for (size_t i = 0; i < targets.size(); ++i) offsets.add(offset_at(i));
            continue;
        }
        array<int64_t>& offsets = ref_edge_offsets[node];
        append_missing(*mine, targets, [&](size_t i) { offsets.add(offset_at(i)); });
    }

    for (const auto& [node, sources] : other.copy_edges) {
        append_missing(copy_edges[node], sources, [](size_t) {});
    }

    for (const auto& [node, offset] : other.edge_offsets) {
        auto [it, inserted] = edge_offsets.try_emplace(node, offset);
        if (!inserted) it->second = std::max(it->second, offset);
    }

    // The node of a last use follows its offset: the later use wins, and
    // on equal offsets the other path's node is taken.
    for (const auto& [node, use] : other.terminal_last_use_node) {
        const int64_t* other_offset = other.terminal_last_use.get(node);
        if (!other_offset) continue;
        const int64_t* mine_offset = terminal_last_use.get(node);
        const int64_t merged = mine_offset ? std::max(*mine_offset, *other_offset) : *other_offset;
        const bool keep_mine = terminal_last_use_node.has_key(node) && *other_offset < merged;
        if (!keep_mine) terminal_last_use_node[node] = use;
    }
    for (const auto& [node, offset] : other.terminal_last_use) {
        auto [it, inserted] = terminal_last_use.try_emplace(node, offset);
        if (!inserted) it->second = std::max(it->second, offset);
    }

    append_missing(terminals, other.terminals, [](size_t) {});

    for (const auto& [node, lifetime] : other.terminal_lifetimes) terminal_lifetimes.try_emplace(node, lifetime);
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

void FlowState::collect_borrow_leaves(Node* start, array<Node*>& leaves) const {
    if (!start) return;
    struct Step {
        Node* node;
        bool has_borrow;
    };
    array<Step> stack;
    if (const array<Node*>* edges = ref_edges.get(start)) {
        for (Node* node : *edges) stack.add(Step{node, true});
    }
    if (const array<Node*>* copies = copy_edges.get(start)) {
        for (Node* node : *copies) stack.add(Step{node, false});
    }
    // A node may be met once through copies only and once through a
    // borrow: the two walks on from it differ.
    constexpr uint8_t THROUGH_COPIES = 1;
    constexpr uint8_t THROUGH_BORROW = 2;
    std::unordered_map<Node*, uint8_t> visited;
    std::unordered_set<Node*> found(leaves.begin(), leaves.end());
    while (!stack.empty()) {
        const Step step = stack.pop();
        const uint8_t mask = step.has_borrow ? THROUGH_BORROW : THROUGH_COPIES;
        uint8_t& seen = visited[step.node];
        if (seen & mask) continue;
        seen |= mask;
        const array<Node*>* edges = ref_edges.get(step.node);
        if (edges && !edges->empty()) {
            for (Node* node : *edges) stack.add(Step{node, true});
        } else if (step.has_borrow) {
            if (found.insert(step.node).second) leaves.add(step.node);
        } else if (const array<Node*>* copies = copy_edges.get(step.node)) {
            for (Node* node : *copies) stack.add(Step{node, false});
        }
    }
}

}  // namespace zk::ast
