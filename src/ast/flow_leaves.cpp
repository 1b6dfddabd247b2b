#include "ast/flow_leaves.h"

#include <algorithm>

namespace zk::ast {

namespace {

uint32_t list_size(const array<Node*>* list) { return list ? static_cast<uint32_t>(list->size()) : 0; }

// Past this length a frame's list gets a membership table.
constexpr size_t kSearchedLeaves = 16;

}  // namespace

// A walk takes the children of a node in the order `collect_borrow_leaves`
// pops them from its stack: the last pushed first. A start goes on through
// its copies and its borrows; another node through its borrows when it has
// any, else (entered through copies) through its copies, else nowhere.
BorrowLeafWalker::Frame BorrowLeafWalker::make_frame(Node* node, Way way) const {
    Frame frame{node, nullptr, nullptr, 0, 0, 0, 0, way, false};
    const array<Node*>* refs = m_flow.ref_edges.get(node);
    if (refs && refs->empty()) refs = nullptr;
    frame.refs = refs;
    if (way == Way::Start || (!refs && way == Way::Copies)) frame.copies = m_flow.copy_edges.get(node);
    frame.count = list_size(frame.copies) + list_size(frame.refs);
    return frame;
}

void BorrowLeafWalker::child_at(const Frame& frame, size_t index, Node*& node, Way& way) {
    const size_t copy_count = list_size(frame.copies);
    if (index < copy_count) {
        node = (*frame.copies)[copy_count - 1 - index];
        way = Way::Copies;
        return;
    }
    node = (*frame.refs)[frame.refs->size() - 1 - (index - copy_count)];
    way = Way::Borrow;
}

bool BorrowLeafWalker::holds(Frame& frame, Node* node, size_t depth) {
    const array<Node*>& list = m_lists[static_cast<size_t>(frame.list)];
    if (list.size() <= kSearchedLeaves && frame.set == 0) {
        return std::find(list.begin(), list.end(), node) != list.end();
    }
    while (m_members.size() <= depth) m_members.add({});
    flat_pointer_map<Node*, uint32_t>& members = m_members[depth];
    if (frame.set == 0) {
        frame.set = ++m_stamp;
        for (Node* member : list) members[member] = frame.set;
    }
    const uint32_t* stamp = members.get(node);
    return stamp && *stamp == frame.set;
}

// The ordered union of a frame's leaves and a child's: the child's leaves
// that the frame lacks, appended in order. A frame with one child that
// finds anything shares that child's list.
void BorrowLeafWalker::add_list(Frame& frame, int32_t list, size_t depth) {
    if (list <= 0 || list == frame.list || m_lists[static_cast<size_t>(list)].empty()) return;
    if (frame.list == 0) {
        frame.list = list;
        frame.owned = false;
        return;
    }
    for (size_t i = 0; i < m_lists[static_cast<size_t>(list)].size(); ++i) {
        Node* node = m_lists[static_cast<size_t>(list)][i];
        if (holds(frame, node, depth)) continue;
        if (!frame.owned) {
            array<Node*> copy = m_lists[static_cast<size_t>(frame.list)];
            m_lists.add(std::move(copy));
            frame.list = static_cast<int32_t>(m_lists.size() - 1);
            frame.owned = true;
        }
        m_lists[static_cast<size_t>(frame.list)].add(node);
        if (frame.set != 0) m_members[depth][node] = frame.set;
    }
}

void BorrowLeafWalker::collect(Node* start, array<Node*>& leaves) {
    if (!start) return;
    if (m_lists.empty()) m_lists.add({});
    m_stack.clear();
    m_stack.add(make_frame(start, Way::Start));
    int32_t found = 0;
    bool cyclic = false;
    while (!m_stack.empty()) {
        const size_t depth = m_stack.size() - 1;
        Frame& top = m_stack.last();
        if (top.next < top.count) {
            Node* child = nullptr;
            Way way = Way::Copies;
            child_at(top, top.next++, child, way);
            int32_t& state = m_entries[child].state[way == Way::Borrow ? 1 : 0];
            if (state >= 0) {
                add_list(top, state, depth);
                continue;
            }
            if (state != kUnvisited) {
                // Met again before its walk ended, or known to lead to such
                // a node: the graph below has a cycle.
                cyclic = true;
                break;
            }
            state = kInProgress;
            Frame frame = make_frame(child, way);
            if (way == Way::Borrow && !frame.refs) {
                // A leaf: the storage a borrow ends at.
                m_lists.add(array<Node*>{child});
                frame.list = static_cast<int32_t>(m_lists.size() - 1);
                frame.owned = true;
            }
            m_stack.add(frame);
            continue;
        }
        const Frame done = top;
        m_stack.pop();
        if (done.way == Way::Start) {
            found = done.list;
            break;
        }
        m_entries[done.node].state[done.way == Way::Borrow ? 1 : 0] = done.list;
        add_list(m_stack.last(), done.list, m_stack.size() - 1);
    }
    if (cyclic) {
        // What is on the stack leads to the cycle: never kept, and a later
        // start that reaches it is walked in full.
        for (size_t i = 1; i < m_stack.size(); ++i) {
            m_entries[m_stack[i].node].state[m_stack[i].way == Way::Borrow ? 1 : 0] = kReachesCycle;
        }
        m_stack.clear();
        m_flow.collect_borrow_leaves(start, leaves);
        return;
    }
    if (found <= 0) return;
    const array<Node*>& list = m_lists[static_cast<size_t>(found)];
    if (leaves.empty()) {
        leaves.insert(leaves.end(), list.begin(), list.end());
        return;
    }
    flat_pointer_map<Node*, bool> present;
    for (Node* leaf : leaves) present[leaf] = true;
    for (Node* leaf : list) {
        if (!present.has_key(leaf)) leaves.add(leaf);
    }
}

}  // namespace zk::ast
