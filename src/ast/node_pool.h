#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "ast/node.h"

namespace zk::ast {

// Owns nodes and their kind records. A node and its record are placed side
// by side in large blocks, so creating a node costs no allocation of its own
// and neither ever moves. Everything is destroyed together with the pool,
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

    size_t size() const { return m_nodes.size(); }
    // The node created `index`-th (from 0).
    Node* operator[](size_t index) const { return m_nodes[index]; }

private:
    void* allocate(size_t size, size_t align);

    static constexpr size_t kBlockSize = 64 * 1024;

    struct MemoryBlock {
        std::byte* data;
        size_t size;
    };
    std::vector<MemoryBlock> m_blocks;
    std::byte* m_cursor = nullptr;
    std::byte* m_end = nullptr;
    std::vector<Node*> m_nodes;
};

}  // namespace zk::ast
