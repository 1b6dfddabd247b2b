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

void NodePool::add_record_block(size_t bytes) {
    // Blocks come back from the cache aligned to BLOCK_ALIGN, so the cursor
    // starts aligned for every record.
    static_assert(block_cache::BLOCK_ALIGN % kRecordAlign == 0);
    const size_t block_size = bytes > kBlockSize ? bytes : kBlockSize;
    m_blocks.push_back(MemoryBlock{static_cast<std::byte*>(block_cache::acquire(block_size)), block_size});
    m_cursor = m_blocks.back().data;
    m_end = m_cursor + block_size;
}

void NodePool::add_node_block() {
    static_assert(alignof(Node) <= block_cache::BLOCK_ALIGN);
    m_node_blocks.push_back(static_cast<std::byte*>(block_cache::acquire(kNodeBlockBytes)));
    m_node_cursor = m_node_blocks.back();
    m_node_end = m_node_cursor + kNodeBlockBytes;
}

Node* NodePool::create(NodeType type, Token* token) {
    if (static_cast<int>(type) >= NODE_TYPE_COUNT) panic("invalid node type {}", static_cast<int>(type));
    if (m_node_cursor == m_node_end) add_node_block();
    // A node slot is written whole as soon as it is reached, and in a large
    // module the block's memory is no longer cached: ask for the lines of a
    // slot a few nodes ahead now, so they arrive before they are written.
    // (Past the block's end this asks for nothing harmful.)
    for (size_t line = 0; line < sizeof(Node); line += 64) {
        __builtin_prefetch(m_node_cursor + kPrefetchNodes * sizeof(Node) + line, 1);
    }
    Node* node = new (m_node_cursor) Node(type);
    m_node_cursor += sizeof(Node);
    node->token = token;
    switch (type) {
// Default-initialised: every member has its own initialiser, so the
// zero-fill that value-initialisation would do first is a wasted pass.
#define ZK_CREATE_RECORD(kind, record, member)                                            \
    case NodeType::kind:                                                                  \
        node->data.member = new (allocate_record<sizeof(record), alignof(record)>()) record; \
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
