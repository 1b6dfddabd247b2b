#include "ast/node_pool.h"

#include <cstdint>
#include <new>

#include "util/block_cache.h"
#include "util/panic.h"

namespace zk::ast {

NodePool::~NodePool() {
    for (Node* node : m_nodes) {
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
    for (const MemoryBlock& block : m_blocks) block_cache::release(block.data, block.size);
}

void* NodePool::allocate(size_t size, size_t align) {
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

Node* NodePool::create(NodeType type, Token* token) {
    if (static_cast<int>(type) >= NODE_TYPE_COUNT) panic("invalid node type {}", static_cast<int>(type));
    Node* node = new (allocate(sizeof(Node), alignof(Node))) Node(type);
    node->token = token;
    switch (type) {
#define ZK_CREATE_RECORD(kind, record, member)                                     \
    case NodeType::kind:                                                           \
        node->data.member = new (allocate(sizeof(record), alignof(record))) record(); \
        break;
        ZK_NODE_RECORDS(ZK_CREATE_RECORD)
#undef ZK_CREATE_RECORD
        default:
            break;
    }
    m_nodes.push_back(node);
    return node;
}

}  // namespace zk::ast
