#include "ast/node_pool.h"

#include <cstdint>
#include <new>

#include "util/block_cache.h"
#include "util/panic.h"

namespace zk::ast {

NodePool::~NodePool() {
    for (size_t b = 0; b < m_node_blocks.size(); ++b) {
        Node* nodes = std::launder(reinterpret_cast<Node*>(m_node_blocks[b]));
        const size_t count = b + 1 == m_node_blocks.size() ? m_size - b * kNodesPerBlock : kNodesPerBlock;
        for (size_t i = 0; i < count; ++i) {
            Node* node = &nodes[i];
            switch (node->type) {
#define ZK_DESTROY_RECORD(kind, record, member) \
    case NodeType::kind:                        \
        node->data.member->~record();           \
        break;
                ZK_NODE_RECORDS(ZK_DESTROY_RECORD)
#undef ZK_DESTROY_RECORD
                default:
                    break;
            }
            node->~Node();
        }
        block_cache::release(m_node_blocks[b], kNodeBlockBytes);
    }
    for (const MemoryBlock& block : m_blocks) block_cache::release(block.data, block.size);
}

void* NodePool::allocate_record(size_t size, size_t align) {
    auto aligned = [&](std::byte* at) {
        auto address = reinterpret_cast<uintptr_t>(at);
        return reinterpret_cast<std::byte*>((address + align - 1) & ~(uintptr_t{align} - 1));
    };
    std::byte* start = m_cursor ? aligned(m_cursor) : nullptr;
    if (!start || start + size > m_end) {
        size_t block_size = size + align > kBlockSize ? size + align : kBlockSize;
        m_blocks.push_back(MemoryBlock{static_cast<std::byte*>(block_cache::acquire(block_size)), block_size});
        m_cursor = m_blocks.back().data;
        m_end = m_cursor + block_size;
        start = aligned(m_cursor);
    }
    m_cursor = start + size;
    return start;
}

void NodePool::add_node_block() {
    static_assert(alignof(Node) <= block_cache::BLOCK_ALIGN);
    m_node_blocks.push_back(static_cast<std::byte*>(block_cache::acquire(kNodeBlockBytes)));
}

Node* NodePool::create(NodeType type, Token* token) {
    if (static_cast<int>(type) >= NODE_TYPE_COUNT) panic("invalid node type {}", static_cast<int>(type));
    if (m_size == m_node_blocks.size() * kNodesPerBlock) add_node_block();
    void* slot = m_node_blocks.back() + (m_size % kNodesPerBlock) * sizeof(Node);
    Node* node = new (slot) Node(type);
    node->token = token;
    switch (type) {
// Default-initialised: every member has its own initialiser, so the
// zero-fill that value-initialisation would do first is a wasted pass.
#define ZK_CREATE_RECORD(kind, record, member)                                            \
    case NodeType::kind:                                                                  \
        node->data.member = new (allocate_record(sizeof(record), alignof(record))) record; \
        break;
        ZK_NODE_RECORDS(ZK_CREATE_RECORD)
#undef ZK_CREATE_RECORD
        default:
            break;
    }
    // Counted only once the node is whole: a record that fails to construct
    // leaves nothing for the destructor to visit.
    ++m_size;
    return node;
}

}  // namespace zk::ast
