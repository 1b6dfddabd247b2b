#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ast/node.h"

namespace zk::ast {

// Owns nodes and their kind records. Nodes sit in fixed blocks of their own,
// so the pool can walk them (and reach the `index`-th one) without keeping a
// list of pointers that grows and is copied; the records are bump-allocated
// in large blocks beside them. Nothing ever moves, and creating a node costs
// no allocation of its own. Everything is destroyed together with the pool,
// each record by its kind.
class NodePool {
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool();

    // A new node of `type` with its record at the defaults of its kind. The
    // id is left 0 for the owner to number.
    Node* create(NodeType type, Token* token = nullptr);

    size_t size() const { return m_size; }
    // The node created `index`-th (from 0).
    Node* operator[](size_t index) const { return node_at(index); }

    // Nodes per block of nodes: about 42 kB each.
    static constexpr size_t kNodesPerBlock = 256;

private:
    // Room for one record from the current block; the cursor is kept aligned
    // to `kRecordAlign`, so records of that alignment or less take one bump.
    template <size_t Size, size_t Align>
    void* allocate_record() {
        static_assert(Align <= kRecordAlign);
        constexpr size_t bytes = (Size + kRecordAlign - 1) & ~(kRecordAlign - 1);
        if (static_cast<size_t>(m_end - m_cursor) < bytes) add_record_block(bytes);
        void* at = m_cursor;
        m_cursor += bytes;
        return at;
    }
    void add_record_block(size_t bytes);
    void add_node_block();
    Node* node_at(size_t index) const {
        return std::launder(reinterpret_cast<Node*>(m_node_blocks[index / kNodesPerBlock]) + index % kNodesPerBlock);
    }

    static constexpr size_t kBlockSize = 64 * 1024;
    static constexpr size_t kRecordAlign = 8;
    static constexpr size_t kPrefetchNodes = 8;
    static constexpr size_t kNodeBlockBytes = kNodesPerBlock * sizeof(Node);

    struct MemoryBlock {
        std::byte* data;
        size_t size;
    };
    // Record storage.
    std::vector<MemoryBlock> m_blocks;
    std::byte* m_cursor = nullptr;
    std::byte* m_end = nullptr;
    // Node storage: every block but the last is full; the next node goes to
    // `m_node_cursor` while it is short of `m_node_end`.
    std::vector<std::byte*> m_node_blocks;
    std::byte* m_node_cursor = nullptr;
    std::byte* m_node_end = nullptr;
    size_t m_size = 0;
};

}  // namespace zk::ast
