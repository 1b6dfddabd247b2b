/*
 * Reads a type already stored, the resolved node's first, without resolving; may give null.
 */
#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::node_get_type(ast::Node* node) {
    if (node->resolved_node && node->resolved_node->resolved_type) return node->resolved_node->resolved_type;
    return node->resolved_type;
}

}  // namespace zk
