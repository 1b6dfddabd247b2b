#pragma once

#include <cstdint>

#include "ast/flow.h"
#include "util/array.h"
#include "util/flat_pointer_map.h"

namespace zk::ast {

// The leaves (`FlowState::collect_borrow_leaves`) of many starts in one
// flow, each walk reusing what the walks before it found: the checks of a
// block end or of a function look at every local, and a chain of N locals
// each borrowing, copying or moving the one before would otherwise cost N
// steps per local. What a node reaches is kept once its walk is done, as
// the ordered list of leaves a walk from it finds; where the part of the
// graph below a node has a cycle, its walk is not kept and a start that
// reaches it is walked as `collect_borrow_leaves` walks it. Gives exactly
// what `collect_borrow_leaves` gives, order included. The flow must not
// change while a walker over it is in use.
class BorrowLeafWalker {
public:
    explicit BorrowLeafWalker(const FlowState& flow) : m_flow(flow) {}
    void collect(Node* start, array<Node*>& leaves);

private:
    // A node is entered through a borrow or through copies only; the two
    // walks on from it differ.
    enum Status : int32_t { kUnvisited = -1, kInProgress = -2, kReachesCycle = -3 };
    struct Entry {
        int32_t state[2] = {kUnvisited, kUnvisited};  // [through a borrow]: a list id or a status
    };
    enum class Way : uint8_t { Copies, Borrow, Start };
    struct Frame {
        Node* node;
        // The lists a frame goes on to, looked up once when it is pushed:
        // the walk takes `copies` from the back, then `refs` from the back.
        const array<Node*>* copies;
        const array<Node*>* refs;
        uint32_t count;  // children in all
        uint32_t next;   // children taken so far
        int32_t list;    // the leaves found so far (a list id, 0 = none)
        uint32_t set;    // the stamp of this frame in `m_members`, 0 = not built
        Way way;         // how the node was entered; the start is neither
        bool owned;      // `list` is this frame's own, not a child's shared one
    };
    Frame make_frame(Node* node, Way way) const;
    // The child a frame takes next, and how it is entered.
    static void child_at(const Frame& frame, size_t index, Node*& node, Way& way);
    void add_list(Frame& frame, int32_t list, size_t depth);
    bool holds(Frame& frame, Node* node, size_t depth);

    const FlowState& m_flow;
    flat_pointer_map<Node*, Entry> m_entries;
    array<array<Node*>> m_lists;  // list 0 is empty
    array<Frame> m_stack;
    // Per depth of the stack, membership of the frame's list once it is too
    // long to search: node to the stamp of the frame that added it.
    array<flat_pointer_map<Node*, uint32_t>> m_members;
    uint32_t m_stamp = 0;
};

}  // namespace zk::ast
