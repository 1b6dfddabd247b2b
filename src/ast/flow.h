#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

#include "ast/forward.h"
#include "util/array.h"
#include "util/flat_pointer_map.h"

namespace zk::ast {

struct Node;
struct FlowState;

// Whether a move or delete happened on every path or on some paths only.
enum class SinkKind : uint32_t { Definite = 0, Maybe = 1 };

struct SinkEdge {
    Node* target = nullptr;
    SinkKind kind = SinkKind::Definite;
};

// The last use of a declaration seen so far: where, and by which node.
struct LastUse {
    int64_t offset = 0;
    Node* node = nullptr;
    friend bool operator==(const LastUse&, const LastUse&) = default;
};

// The entries of a flow state that a branch can change, as the undo log
// and the branch deltas name them. A ref-edge list and its creation
// offsets change together, and so do a last use and its node.
enum class FlowField : uint8_t { Refs, Copies, Sinks, Invalidations, Exempt, EdgeOffsets, LastUse, Terminals, Lifetimes };

// One entry's value: a sink (target, kind), a last use (node, offset), an
// edge offset, a lifetime, or the length of a list.
struct FlowValue {
    void* ptr = nullptr;
    int64_t num = 0;
    friend bool operator==(const FlowValue&, const FlowValue&) = default;
};

// Where the flow stood when branches began (`FlowState::open_branch`).
struct FlowMark {
    size_t position = 0;
};

// What the flow did since a mark: per changed entry its value at the mark
// and the value it has now. Lists only grow, so a list keeps just what was
// appended since the mark. Sorted by entry, so a lookup is a binary search.
class FlowDelta {
public:
    FlowDelta() = default;
    FlowDelta(FlowDelta&&) noexcept = default;
    FlowDelta& operator=(FlowDelta&& other) noexcept;
    FlowDelta(const FlowDelta&) = delete;
    FlowDelta& operator=(const FlowDelta&) = delete;
    // Gives its buffers back for the next capture to fill.
    ~FlowDelta();

    bool empty() const { return m_items.empty(); }
    // Whether `node` had a sink at the mark, given the flow `now` that the
    // delta was taken from.
    bool sunk_before(const FlowState& now, Node* node) const;

private:
    friend struct FlowState;
    struct Item {
        Node* key;
        FlowField field;
        bool had;      // present at the mark
        bool present;  // present now
        FlowValue before;
        FlowValue after;  // scalars only
        uint32_t first;   // lists: the appended elements in m_nodes / m_offsets
        uint32_t count;
    };
    const Item* find(FlowField field, Node* key) const;
    void release();
    array<Item> m_items;
    array<Node*> m_nodes;
    array<int64_t> m_offsets;  // creation offsets of appended ref edges, aligned with m_nodes
};

// The ownership graph of one function: who borrows from whom, who holds
// copies of whose borrows, what was moved or deleted, and which borrows an
// exclusive-access call made unusable. A plain value: copying it copies the
// containers, never the nodes or lifetimes they point to.
//
// Every function and every block carries one, and most of their maps stay
// empty (a block without borrows, a function without moves). Each map is
// therefore a `flat_pointer_map`: no storage until its first write, so an
// empty flow state costs nothing to build, copy or destroy, and then one
// slot array rather than a heap node per entry. `terminals`, a plain array,
// allocates nothing while empty. The maps iterate in hash order: whatever
// reaches an answer through such a walk is sorted or order-free.
template <typename V>
using FlowMap = flat_pointer_map<Node*, V>;

struct FlowState {
    FlowMap<array<Node*>> ref_edges;
    FlowMap<array<int64_t>> ref_edge_offsets;
    FlowMap<array<Node*>> copy_edges;
    FlowMap<SinkEdge> sink_edges;
    FlowMap<SinkEdge> invalidate_edges;
    FlowMap<array<Node*>> invalidate_exempt_terminals;
    FlowMap<uint64_t> edge_offsets;
    FlowMap<LastUse> terminal_last_use;
    array<Node*> terminals;
    FlowMap<ZelLifetime*> terminal_lifetimes;
    // What the paths that leave the function recorded before a join took
    // them back out (`drop_exit_path`): their copies (a list may repeat a
    // node) and their return statements. The flow after the join never
    // has them, but what the function returns or stores into `this` comes
    // from every return, so its summaries read these too. They belong to
    // the function, not to a path: never rewound, joined or merged.
    FlowMap<array<Node*>> exit_copy_edges;
    array<Node*> exit_returns;

    void add_terminal(Node* node);
    // Appends terminals known to be absent from the list, each listed once:
    // no search for each of them.
    void add_new_terminals(std::span<Node* const> nodes);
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
    // A whole copy of the state (never taken at the checker's joins, which
    // use the branch operations below).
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

    // ---- Branches without copies ----
    // While a mark is open every write is logged with the value it
    // replaces, so a branch costs what it changes, not the size of the
    // flow. Marks nest and close in the reverse order of opening.
    FlowMark open_branch();
    // The changes since `mark`, leaving the flow as it is.
    FlowDelta capture(FlowMark mark) const;
    // Undoes the changes since `mark` and returns them: the flow is back at
    // the mark (the state before the branch) and the mark stays open.
    FlowDelta rewind(FlowMark mark);
    // The same, when the changes are not needed.
    void reset_to(FlowMark mark);
    // The same for a branch that cannot fall through, whose changes no
    // join takes: its copies and return statements move to
    // `exit_copy_edges` and `exit_returns`.
    void drop_exit_path(FlowMark mark);
    void close_branch(FlowMark mark);
    // Where the log of the open branches stands: a position for
    // `keys_written_since`, or `kNoLogPosition` while no branch is open
    // (writes are not logged then).
    static constexpr size_t kNoLogPosition = SIZE_MAX;
    size_t log_position() const { return logging() ? m_log.journal->entries.size() : kNoLogPosition; }
    // Appends the key of every write logged since `position`, in write
    // order and with repeats; false, appending nothing, when the log does
    // not reach back to `position` (no branch was open then, or the
    // branches open then were closed or undone since).
    bool keys_written_since(size_t position, array<Node*>& out) const;
    // With the flow at the state of the mark the deltas were taken from:
    // the flow becomes the first source merged with each later one in
    // order (`merge`). A null source is the flow at the mark itself; one
    // source alone makes the flow that branch's end.
    void join(std::span<const FlowDelta* const> sources);
    void join(std::initializer_list<const FlowDelta*> sources) {
        join(std::span<const FlowDelta* const>(sources.begin(), sources.size()));
    }

private:
    struct JournalEntry {
        Node* key;
        FlowValue old;
        FlowField field;
        bool had;
    };
    struct Journal {
        array<JournalEntry> entries;
        uint32_t open = 0;
    };
    // Empty in every copy: a copy has no open branches.
    struct JournalHandle {
        std::unique_ptr<Journal> journal;
        JournalHandle() = default;
        JournalHandle(const JournalHandle&) {}
        JournalHandle(JournalHandle&&) noexcept = default;
        JournalHandle& operator=(const JournalHandle&) {
            journal.reset();
            return *this;
        }
        JournalHandle& operator=(JournalHandle&&) noexcept = default;
    };

    // Logs no flow uses at the moment, for the next flow that opens a branch.
    static array<std::unique_ptr<Journal>>& spare_journals();
    bool logging() const { return m_log.journal && m_log.journal->open > 0; }
    void log(FlowField field, Node* key, bool had, FlowValue old);
    void log_list(FlowField field, Node* key);
    bool read_scalar(FlowField field, Node* key, FlowValue& value) const;
    void store_scalar(FlowField field, Node* key, const FlowValue& value);
    void write_scalar(FlowField field, Node* key, const FlowValue& value);
    const array<Node*>* read_list(FlowField field, Node* key) const;
    void undo(const JournalEntry& entry);
    void unwind(FlowMark mark, bool keep_exits);
    void keep_exit(const JournalEntry& entry);
    void join_list(FlowField field, Node* key, std::span<const FlowDelta* const> sources,
                   std::span<const FlowDelta::Item* const> items);

    bool has_terminal(Node* node);

    JournalHandle m_log;
    // The first `m_indexed` terminals by node, once the list is too long to
    // search for every new terminal.
    FlowMap<bool> m_terminal_index;
    size_t m_indexed = 0;
};

}  // namespace zk::ast
