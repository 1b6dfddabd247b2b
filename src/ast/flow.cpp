#include "ast/flow.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "ast/node.h"

namespace zk::ast {

namespace {

SinkKind kind_of(const FlowValue& value) { return static_cast<SinkKind>(value.num); }

FlowValue sink_value(const SinkEdge& edge) { return FlowValue{edge.target, static_cast<int64_t>(edge.kind)}; }

bool is_list(FlowField field) {
    return field == FlowField::Refs || field == FlowField::Copies || field == FlowField::Exempt ||
           field == FlowField::Terminals;
}

// One entry of `other` joined into the same entry of the kept flow (both
// may be absent), by the rules of `FlowState::merge`.
void merge_value(FlowField field, bool& present, FlowValue& mine, bool other_present, const FlowValue& other) {
    switch (field) {
        case FlowField::Sinks:
        case FlowField::Invalidations:
            // One path only, or either path "maybe", gives "maybe"; the
            // kept flow's target stays.
            if (present && !other_present) {
                mine.num = static_cast<int64_t>(SinkKind::Maybe);
            } else if (!present && other_present) {
                mine = FlowValue{other.ptr, static_cast<int64_t>(SinkKind::Maybe)};
                present = true;
            } else if (present && kind_of(other) == SinkKind::Maybe) {
                mine.num = static_cast<int64_t>(SinkKind::Maybe);
            }
            return;
        case FlowField::EdgeOffsets:
            if (!other_present) return;
            if (!present || static_cast<uint64_t>(other.num) > static_cast<uint64_t>(mine.num)) mine.num = other.num;
            present = true;
            return;
        case FlowField::LastUse: {
            // The node of a last use follows its offset: the later use wins,
            // and on equal offsets the other path's node is taken.
            if (!other_present) return;
            const int64_t merged = present ? std::max(mine.num, other.num) : other.num;
            const bool keep_mine = present && other.num < merged;
            if (!keep_mine) mine.ptr = other.ptr;
            mine.num = merged;
            present = true;
            return;
        }
        case FlowField::Lifetimes:
            if (!present && other_present) {
                mine = other;
                present = true;
            }
            return;
        default:
            return;
    }
}

// A set of nodes that stays a list inside the set itself while it is
// small (nothing allocated), and becomes a table once it is not: most sets
// the flow builds hold one or two nodes.
class NodeSet {
public:
    bool contains(Node* node) const {
        if (m_big) return m_hashed.has_key(node);
        return std::find(m_small, m_small + m_count, node) != m_small + m_count;
    }
    // False when the node was there already.
    bool insert(Node* node) {
        if (m_big) {
            bool& present = m_hashed[node];
            if (present) return false;
            present = true;
            return true;
        }
        if (contains(node)) return false;
        if (m_count < kSmall) {
            m_small[m_count++] = node;
            return true;
        }
        for (Node* member : m_small) m_hashed[member] = true;
        m_hashed[node] = true;
        m_big = true;
        return true;
    }

private:
    static constexpr size_t kSmall = 16;
    Node* m_small[kSmall];
    size_t m_count = 0;
    flat_pointer_map<Node*, bool> m_hashed;
    bool m_big = false;
};

}  // namespace

// ---- Logged writes ----

void FlowState::log(FlowField field, Node* key, bool had, FlowValue old) {
    m_log.journal->entries.add(JournalEntry{key, old, field, had});
}

void FlowState::log_list(FlowField field, Node* key) {
    if (!logging()) return;
    const array<Node*>* list = read_list(field, key);
    log(field, key, list != nullptr, FlowValue{nullptr, list ? static_cast<int64_t>(list->size()) : 0});
}

const array<Node*>* FlowState::read_list(FlowField field, Node* key) const {
    switch (field) {
        case FlowField::Refs:
            return ref_edges.get(key);
        case FlowField::Copies:
            return copy_edges.get(key);
        case FlowField::Exempt:
            return invalidate_exempt_terminals.get(key);
        case FlowField::Terminals:
            return &terminals;
        default:
            return nullptr;
    }
}

bool FlowState::read_scalar(FlowField field, Node* key, FlowValue& value) const {
    switch (field) {
        case FlowField::Sinks:
        case FlowField::Invalidations: {
            const SinkEdge* edge = (field == FlowField::Sinks ? sink_edges : invalidate_edges).get(key);
            if (edge) value = sink_value(*edge);
            return edge != nullptr;
        }
        case FlowField::EdgeOffsets: {
            const uint64_t* offset = edge_offsets.get(key);
            if (offset) value = FlowValue{nullptr, static_cast<int64_t>(*offset)};
            return offset != nullptr;
        }
        case FlowField::LastUse: {
            const LastUse* use = terminal_last_use.get(key);
            if (use) value = FlowValue{use->node, use->offset};
            return use != nullptr;
        }
        case FlowField::Lifetimes: {
            ZelLifetime* const* lifetime = terminal_lifetimes.get(key);
            if (lifetime) value = FlowValue{*lifetime, 0};
            return lifetime != nullptr;
        }
        default:
            return false;
    }
}

void FlowState::store_scalar(FlowField field, Node* key, const FlowValue& value) {
    switch (field) {
        case FlowField::Sinks:
            sink_edges[key] = SinkEdge{static_cast<Node*>(value.ptr), kind_of(value)};
            return;
        case FlowField::Invalidations:
            invalidate_edges[key] = SinkEdge{static_cast<Node*>(value.ptr), kind_of(value)};
            return;
        case FlowField::EdgeOffsets:
            edge_offsets[key] = static_cast<uint64_t>(value.num);
            return;
        case FlowField::LastUse:
            terminal_last_use[key] = LastUse{value.num, static_cast<Node*>(value.ptr)};
            return;
        case FlowField::Lifetimes:
            terminal_lifetimes[key] = static_cast<ZelLifetime*>(value.ptr);
            return;
        default:
            return;
    }
}

// One lookup of the entry serves both the log and the write.
void FlowState::write_scalar(FlowField field, Node* key, const FlowValue& value) {
    auto write = [&](auto& map, auto&& old_value, auto&& stored) {
        auto* slot = map.get(key);
        if (logging()) log(field, key, slot != nullptr, slot ? old_value(*slot) : FlowValue{});
        if (slot) {
            *slot = stored();
        } else {
            map[key] = stored();
        }
    };
    auto sink = [&] { return SinkEdge{static_cast<Node*>(value.ptr), kind_of(value)}; };
    switch (field) {
        case FlowField::Sinks:
            return write(sink_edges, sink_value, sink);
        case FlowField::Invalidations:
            return write(invalidate_edges, sink_value, sink);
        case FlowField::EdgeOffsets:
            return write(
                edge_offsets, [](uint64_t offset) { return FlowValue{nullptr, static_cast<int64_t>(offset)}; },
                [&] { return static_cast<uint64_t>(value.num); });
        case FlowField::LastUse:
            return write(
                terminal_last_use, [](const LastUse& use) { return FlowValue{use.node, use.offset}; },
                [&] { return LastUse{value.num, static_cast<Node*>(value.ptr)}; });
        case FlowField::Lifetimes:
            return write(
                terminal_lifetimes, [](ZelLifetime* lifetime) { return FlowValue{lifetime, 0}; },
                [&] { return static_cast<ZelLifetime*>(value.ptr); });
        default:
            return;
    }
}

void FlowState::undo(const JournalEntry& entry) {
    Node* key = entry.key;
    const size_t length = static_cast<size_t>(entry.old.num);
    switch (entry.field) {
        case FlowField::Refs:
            if (entry.had) {
                if (array<Node*>* list = ref_edges.get(key)) list->resize(length);
                if (array<int64_t>* offsets = ref_edge_offsets.get(key)) offsets->resize(length);
            } else {
                ref_edges.erase(key);
                ref_edge_offsets.erase(key);
            }
            return;
        case FlowField::Copies:
        case FlowField::Exempt: {
            auto& lists = entry.field == FlowField::Copies ? copy_edges : invalidate_exempt_terminals;
            if (!entry.had) {
                lists.erase(key);
            } else if (array<Node*>* list = lists.get(key)) {
                list->resize(length);
            }
            return;
        }
        case FlowField::Terminals:
            for (; m_indexed > length; --m_indexed) m_terminal_index.erase(terminals[m_indexed - 1]);
            terminals.resize(length);
            return;
        default:
            break;
    }
    if (entry.had) {
        store_scalar(entry.field, key, entry.old);
        return;
    }
    switch (entry.field) {
        case FlowField::Sinks:
            sink_edges.erase(key);
            return;
        case FlowField::Invalidations:
            invalidate_edges.erase(key);
            return;
        case FlowField::EdgeOffsets:
            edge_offsets.erase(key);
            return;
        case FlowField::LastUse:
            terminal_last_use.erase(key);
            return;
        case FlowField::Lifetimes:
            terminal_lifetimes.erase(key);
            return;
        default:
            return;
    }
}

// ---- Operations ----

bool FlowState::has_terminal(Node* node) {
    constexpr size_t kSearched = 32;
    if (terminals.size() <= kSearched) return std::find(terminals.begin(), terminals.end(), node) != terminals.end();
    for (; m_indexed < terminals.size(); ++m_indexed) m_terminal_index[terminals[m_indexed]] = true;
    return m_terminal_index.has_key(node);
}

void FlowState::add_terminal(Node* node) {
    if (!node) return;
    if (has_terminal(node)) return;
    log_list(FlowField::Terminals, nullptr);
    terminals.add(node);
}

void FlowState::add_new_terminals(std::span<Node* const> nodes) {
    if (nodes.empty()) return;
    log_list(FlowField::Terminals, nullptr);
    terminals.insert(terminals.end(), nodes.begin(), nodes.end());
}

void FlowState::add_ref_edge(Node* from, Node* to, int64_t edge_offset) {
    if (!from || !to || from == to) return;
    log_list(FlowField::Refs, from);
    ref_edges[from].add(to);
    ref_edge_offsets[from].add(edge_offset);
}

void FlowState::add_sink_edge(Node* from, Node* to, SinkKind kind) {
    if (!from || !to) return;
    // Once a value may have been moved on some path it stays "maybe".
    const SinkEdge* old = sink_edges.get(from);
    if (old && old->kind == SinkKind::Maybe) kind = SinkKind::Maybe;
    write_scalar(FlowField::Sinks, from, sink_value(SinkEdge{to, kind}));
}

void FlowState::add_invalidate_edge(Node* root, Node* call) {
    if (!root || !call || root == call) return;
    write_scalar(FlowField::Invalidations, root, sink_value(SinkEdge{call, SinkKind::Definite}));
}

void FlowState::add_invalidate_exempt_terminal(Node* root, Node* terminal) {
    if (!root || !terminal || root == terminal) return;
    const array<Node*>* exempt = invalidate_exempt_terminals.get(root);
    if (exempt && std::find(exempt->begin(), exempt->end(), terminal) != exempt->end()) return;
    log_list(FlowField::Exempt, root);
    invalidate_exempt_terminals[root].add(terminal);
}

void FlowState::note_last_use(Node* decl, int64_t offset, Node* use_node) {
    if (!decl) return;
    write_scalar(FlowField::LastUse, decl, FlowValue{use_node, offset});
}

void FlowState::set_terminal_lifetime(Node* terminal, ZelLifetime* lifetime) {
    if (!terminal) return;
    write_scalar(FlowField::Lifetimes, terminal, FlowValue{lifetime, 0});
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
    write_scalar(FlowField::EdgeOffsets, node, FlowValue{nullptr, static_cast<int64_t>(edges ? edges->size() : 0)});
}

namespace {

// Appends the targets of `from` that `to` lacks, in order. `on_append` gets
// the index in `from` of each appended target.
template <typename OnAppend>
void append_missing(array<Node*>& to, const array<Node*>& from, OnAppend&& on_append) {
    NodeSet present;
    for (Node* node : to) present.insert(node);
    for (size_t i = 0; i < from.size(); ++i) {
        if (present.insert(from[i])) {
            to.add(from[i]);
            on_append(i);
        }
    }
}

}  // namespace

void FlowState::merge(const FlowState& other) {
    if (&other == this) return;
    for (FlowField field : {FlowField::Sinks, FlowField::Invalidations}) {
        const auto& mine_map = field == FlowField::Sinks ? sink_edges : invalidate_edges;
        const auto& other_map = field == FlowField::Sinks ? other.sink_edges : other.invalidate_edges;
        if (mine_map.empty() && other_map.empty()) continue;
        array<Node*> only_mine;
        for (const auto& [node, edge] : mine_map) {
            if (!other_map.has_key(node) && edge.kind != SinkKind::Maybe) only_mine.add(node);
        }
        for (Node* node : only_mine) {
            FlowValue value = sink_value(*mine_map.get(node));
            value.num = static_cast<int64_t>(SinkKind::Maybe);
            write_scalar(field, node, value);
        }
        for (const auto& [node, edge] : other_map) {
            FlowValue value;
            bool present = read_scalar(field, node, value);
            const FlowValue before = value;
            const bool had = present;
            merge_value(field, present, value, true, sink_value(edge));
            if (!had || !(value == before)) write_scalar(field, node, value);
        }
    }

    for (const auto& [root, terminals_of_other] : other.invalidate_exempt_terminals) {
        log_list(FlowField::Exempt, root);
        array<Node*>& exempt = invalidate_exempt_terminals[root];
        append_missing(exempt, terminals_of_other, [](size_t) {});
    }

    for (const auto& [node, targets] : other.ref_edges) {
        const array<int64_t>* other_offsets = other.ref_edge_offsets.get(node);
        auto offset_at = [&](size_t i) {
            return other_offsets && i < other_offsets->size() ? (*other_offsets)[i] : int64_t{-1};
        };
        log_list(FlowField::Refs, node);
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
        log_list(FlowField::Copies, node);
        append_missing(copy_edges[node], sources, [](size_t) {});
    }

    for (FlowField field : {FlowField::EdgeOffsets, FlowField::LastUse, FlowField::Lifetimes}) {
        array<Node*> keys;
        if (field == FlowField::EdgeOffsets) {
            for (const auto& entry : other.edge_offsets) keys.add(entry.first);
        } else if (field == FlowField::LastUse) {
            for (const auto& entry : other.terminal_last_use) keys.add(entry.first);
        } else {
            for (const auto& entry : other.terminal_lifetimes) keys.add(entry.first);
        }
        for (Node* node : keys) {
            FlowValue theirs;
            other.read_scalar(field, node, theirs);
            FlowValue value;
            bool present = read_scalar(field, node, value);
            const FlowValue before = value;
            const bool had = present;
            merge_value(field, present, value, true, theirs);
            if (!had || !(value == before)) write_scalar(field, node, value);
        }
    }

    log_list(FlowField::Terminals, nullptr);
    append_missing(terminals, other.terminals, [](size_t) {});
}

void FlowState::copy_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset) {
    if (!to || !from || to == from) return;
    const array<Node*>* copies = copy_edges.get(to);
    if (!copies || std::find(copies->begin(), copies->end(), from) == copies->end()) {
        log_list(FlowField::Copies, to);
        copy_edges[to].add(from);
    }
    copy_existing_ref_edges(to, from, fallback_to_source, edge_offset);
}

void FlowState::copy_existing_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset) {
    if (!to || !from || to == from) return;
    const array<Node*>* start = ref_edges.get(from);
    if (!start || start->empty()) {
        if (fallback_to_source) add_ref_edge(to, from, edge_offset);
        return;
    }
    // Mostly `from` borrows a few nodes that borrow nothing themselves (a
    // chain of locals, each borrowing the storage the one before borrows):
    // those are the leaves, last first, found without building a stack.
    constexpr size_t kFewLeaves = 16;
    if (start->size() <= kFewLeaves) {
        Node* few[kFewLeaves];
        size_t count = 0;
        NodeSet visited;
        bool all_leaves = true;
        for (size_t i = start->size(); i-- > 0;) {
            Node* node = (*start)[i];
            const array<Node*>* edges = ref_edges.get(node);
            if (edges && !edges->empty()) {
                all_leaves = false;
                break;
            }
            if (visited.insert(node) && node != to) few[count++] = node;
        }
        if (all_leaves) {
            for (size_t i = 0; i < count; ++i) add_ref_edge(to, few[i], edge_offset);
            return;
        }
    }
    // Depth-first over every edge (live or not); the nodes without edges of
    // their own are the storage that `from` really borrows.
    array<Node*> stack(start->begin(), start->end());
    NodeSet visited;
    array<Node*> leaves;
    while (!stack.empty()) {
        Node* node = stack.pop();
        if (!visited.insert(node)) continue;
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

// ---- Branches ----

namespace {

bool entry_less(FlowField a_field, Node* a_key, FlowField b_field, Node* b_key) {
    if (a_field != b_field) return a_field < b_field;
    return std::less<Node*>()(a_key, b_key);
}

}  // namespace

namespace {

// The buffers of deltas that are gone, kept with their capacity for the
// next capture: branches are captured and dropped all through a body, and
// each would otherwise grow three arrays anew.
template <typename T>
array<array<T>>& spare_buffers() {
    thread_local array<array<T>> spares;
    return spares;
}

constexpr size_t kSpareBuffers = 16;

template <typename T>
void give_back(array<T>& buffer) {
    if (buffer.capacity() == 0) return;
    auto& spares = spare_buffers<T>();
    if (spares.size() >= kSpareBuffers) return;
    buffer.clear();
    spares.add(std::move(buffer));
    buffer = array<T>();
}

template <typename T>
void take_spare(array<T>& buffer) {
    auto& spares = spare_buffers<T>();
    if (spares.empty()) return;
    buffer = std::move(spares.last());
    spares.pop_back();
}

}  // namespace

FlowDelta& FlowDelta::operator=(FlowDelta&& other) noexcept {
    if (&other == this) return *this;
    release();
    m_items = std::move(other.m_items);
    m_nodes = std::move(other.m_nodes);
    m_offsets = std::move(other.m_offsets);
    return *this;
}

FlowDelta::~FlowDelta() { release(); }

void FlowDelta::release() {
    give_back(m_items);
    give_back(m_nodes);
    give_back(m_offsets);
}

const FlowDelta::Item* FlowDelta::find(FlowField field, Node* key) const {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), 0, [&](const Item& item, int) {
        return entry_less(item.field, item.key, field, key);
    });
    return it != m_items.end() && it->field == field && it->key == key ? &*it : nullptr;
}

bool FlowDelta::sunk_before(const FlowState& now, Node* node) const {
    const Item* item = find(FlowField::Sinks, node);
    return item ? item->had : now.is_sunk(node);
}

namespace {

// Logs whose branches all closed, kept with their capacity for the next
// flow that opens one: a function's branches then cost no allocation once
// an earlier function grew a log as long. One per nesting level of
// functions with open branches at once is plenty; more are freed.
constexpr size_t kSpareJournals = 8;

}  // namespace

FlowMark FlowState::open_branch() {
    if (!m_log.journal) {
        auto& spares = spare_journals();
        if (spares.empty()) {
            m_log.journal = std::make_unique<Journal>();
        } else {
            m_log.journal = std::move(spares.last());
            spares.pop_back();
        }
    }
    ++m_log.journal->open;
    return FlowMark{m_log.journal->entries.size()};
}

void FlowState::close_branch(FlowMark) {
    Journal* journal = m_log.journal.get();
    if (!journal || journal->open == 0) return;
    // The outermost branch is closed: nothing can be undone any more, and
    // the log goes back to the spares.
    if (--journal->open == 0) {
        journal->entries.clear();
        auto& spares = spare_journals();
        if (spares.size() < kSpareJournals) spares.add(std::move(m_log.journal));
    }
}

array<std::unique_ptr<FlowState::Journal>>& FlowState::spare_journals() {
    thread_local array<std::unique_ptr<Journal>> spares;
    return spares;
}

bool FlowState::keys_written_since(size_t position, array<Node*>& out) const {
    const Journal* journal = m_log.journal.get();
    if (position == kNoLogPosition || !journal || journal->open == 0 || position > journal->entries.size()) {
        return false;
    }
    for (size_t i = position; i < journal->entries.size(); ++i) out.add(journal->entries[i].key);
    return true;
}

FlowDelta FlowState::capture(FlowMark mark) const {
    FlowDelta delta;
    const Journal* journal = m_log.journal.get();
    if (!journal || mark.position >= journal->entries.size()) return delta;
    const array<JournalEntry>& entries = journal->entries;
    // The first write of an entry since the mark holds its value at the mark.
    thread_local array<uint32_t> order;
    order.clear();
    for (size_t i = mark.position; i < entries.size(); ++i) order.add(static_cast<uint32_t>(i));
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const JournalEntry& x = entries[a];
        const JournalEntry& y = entries[b];
        if (x.field != y.field || x.key != y.key) return entry_less(x.field, x.key, y.field, y.key);
        return a < b;
    });
    for (size_t i = 0; i < order.size();) {
        const JournalEntry& first = entries[order[i]];
        size_t next = i + 1;
        while (next < order.size() && entries[order[next]].field == first.field && entries[order[next]].key == first.key) {
            ++next;
        }
        i = next;
        FlowDelta::Item item{first.key, first.field, first.had, false, first.old, FlowValue{}, 0, 0};
        if (delta.m_items.capacity() == 0) take_spare(delta.m_items);
        if (is_list(first.field)) {
            if (delta.m_nodes.capacity() == 0) {
                take_spare(delta.m_nodes);
                take_spare(delta.m_offsets);
            }
            const array<Node*>* list = read_list(first.field, first.key);
            const array<int64_t>* offsets = first.field == FlowField::Refs ? ref_edge_offsets.get(first.key) : nullptr;
            item.present = list != nullptr;
            item.first = static_cast<uint32_t>(delta.m_nodes.size());
            const size_t base = first.had ? static_cast<size_t>(first.old.num) : 0;
            for (size_t j = base; list && j < list->size(); ++j) {
                delta.m_nodes.add((*list)[j]);
                delta.m_offsets.add(offsets && j < offsets->size() ? (*offsets)[j] : int64_t{-1});
            }
            item.count = static_cast<uint32_t>(delta.m_nodes.size() - item.first);
            if (item.present == item.had && item.count == 0) continue;
        } else {
            item.present = read_scalar(first.field, first.key, item.after);
            if (item.present == item.had && (!item.present || item.after == item.before)) continue;
        }
        delta.m_items.add(item);
    }
    return delta;
}

FlowDelta FlowState::rewind(FlowMark mark) {
    FlowDelta delta = capture(mark);
    reset_to(mark);
    return delta;
}

void FlowState::reset_to(FlowMark mark) { unwind(mark, false); }

void FlowState::drop_exit_path(FlowMark mark) { unwind(mark, true); }

void FlowState::unwind(FlowMark mark, bool keep_exits) {
    Journal* journal = m_log.journal.get();
    if (!journal || mark.position >= journal->entries.size()) return;
    array<JournalEntry>& entries = journal->entries;
    for (size_t i = entries.size(); i-- > mark.position;) {
        if (keep_exits) keep_exit(entries[i]);
        undo(entries[i]);
    }
    entries.resize(mark.position);
}

// Keeps what a list gained since `entry` was logged, just before `undo`
// cuts it back. Undoing runs from the newest entry back, so every appended
// element is kept once per drop; a node dropped on two paths is listed
// twice, which the summary walks (with their visited sets) do not mind.
void FlowState::keep_exit(const JournalEntry& entry) {
    const auto length = static_cast<size_t>(entry.old.num);
    if (entry.field == FlowField::Copies) {
        const array<Node*>* list = copy_edges.get(entry.key);
        if (!list || list->size() <= length) return;
        array<Node*>& kept = exit_copy_edges[entry.key];
        kept.insert(kept.end(), list->begin() + static_cast<ptrdiff_t>(length), list->end());
    } else if (entry.field == FlowField::Terminals) {
        for (size_t i = length; i < terminals.size(); ++i) {
            if (terminals[i]->type == NodeType::ReturnStmt) exit_returns.add(terminals[i]);
        }
    }
}

void FlowState::join(std::span<const FlowDelta* const> sources) {
    if (sources.empty()) return;
    struct Touch {
        FlowField field;
        Node* key;
        uint32_t source;
        const FlowDelta::Item* item;
    };
    thread_local array<Touch> touched;
    touched.clear();
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i]) continue;
        for (const FlowDelta::Item& item : sources[i]->m_items) {
            touched.add(Touch{item.field, item.key, static_cast<uint32_t>(i), &item});
        }
    }
    // An entry no branch changed is the same on every path, and joins to
    // itself.
    if (touched.empty()) return;
    std::sort(touched.begin(), touched.end(), [](const Touch& a, const Touch& b) {
        if (a.field != b.field || a.key != b.key) return entry_less(a.field, a.key, b.field, b.key);
        return a.source < b.source;
    });
    thread_local array<const FlowDelta::Item*> items;
    items.assign(sources.size(), nullptr);
    for (size_t i = 0; i < touched.size();) {
        const FlowField field = touched[i].field;
        Node* key = touched[i].key;
        std::fill(items.begin(), items.end(), nullptr);
        for (; i < touched.size() && touched[i].field == field && touched[i].key == key; ++i) {
            items[touched[i].source] = touched[i].item;
        }
        if (is_list(field)) {
            join_list(field, key, sources, items);
            continue;
        }
        FlowValue pre;
        const bool pre_present = read_scalar(field, key, pre);
        auto value_of = [&](size_t source, bool& present) {
            const FlowDelta::Item* item = items[source];
            present = item ? item->present : pre_present;
            return item ? item->after : pre;
        };
        bool present = false;
        FlowValue value = value_of(0, present);
        for (size_t s = 1; s < sources.size(); ++s) {
            bool other_present = false;
            const FlowValue other = value_of(s, other_present);
            merge_value(field, present, value, other_present, other);
        }
        if (present && !(pre_present && value == pre)) write_scalar(field, key, value);
    }
}

// Every source's list is the list at the mark with its own elements
// appended, so the join works on the appended parts only: what is joined
// to the list at the mark is appended to it.
void FlowState::join_list(FlowField field, Node* key, std::span<const FlowDelta* const> sources,
                          std::span<const FlowDelta::Item* const> items) {
    const array<Node*>* pre_list = read_list(field, key);
    const bool pre_present = pre_list != nullptr;
    const size_t pre_length = pre_list ? pre_list->size() : 0;
    // Only ref-edge lists repeat targets; every other list adds a node only
    // when it is absent, so what a branch appended is never in the list at
    // the mark.
    const bool may_repeat = field == FlowField::Refs;
    NodeSet pre_set;
    bool pre_set_built = false;
    auto in_pre = [&](Node* node) {
        if (!may_repeat || pre_length == 0) return false;
        if (!pre_set_built) {
            for (Node* n : *pre_list) pre_set.insert(n);
            pre_set_built = true;
        }
        return pre_set.contains(node);
    };

    bool present = false;
    array<Node*> nodes;
    array<int64_t> offsets;
    NodeSet seen;
    for (size_t s = 0; s < sources.size(); ++s) {
        const FlowDelta::Item* item = items[s];
        const bool other_present = item ? item->present : pre_present;
        if (!other_present) continue;
        const Node* const* other_nodes = item ? sources[s]->m_nodes.data() + item->first : nullptr;
        const int64_t* other_offsets = item ? sources[s]->m_offsets.data() + item->first : nullptr;
        const size_t count = item ? item->count : 0;
        if (!present) {
            // The first path that has the list takes it as it is.
            present = true;
            for (size_t j = 0; j < count; ++j) {
                nodes.add(const_cast<Node*>(other_nodes[j]));
                offsets.add(other_offsets[j]);
                seen.insert(nodes.last());
            }
            continue;
        }
        for (size_t j = 0; j < count; ++j) {
            Node* node = const_cast<Node*>(other_nodes[j]);
            if (seen.contains(node) || in_pre(node)) continue;
            nodes.add(node);
            offsets.add(other_offsets[j]);
            seen.insert(node);
        }
    }
    if (!present || (pre_present && nodes.empty())) return;
    log_list(field, key);
    switch (field) {
        case FlowField::Refs: {
            array<Node*>& list = ref_edges[key];
            list.insert(list.end(), nodes.begin(), nodes.end());
            array<int64_t>& list_offsets = ref_edge_offsets[key];
            list_offsets.insert(list_offsets.end(), offsets.begin(), offsets.end());
            return;
        }
        case FlowField::Copies:
        case FlowField::Exempt: {
            array<Node*>& list = (field == FlowField::Copies ? copy_edges : invalidate_exempt_terminals)[key];
            list.insert(list.end(), nodes.begin(), nodes.end());
            return;
        }
        case FlowField::Terminals:
            terminals.insert(terminals.end(), nodes.begin(), nodes.end());
            return;
        default:
            return;
    }
}

}  // namespace zk::ast
