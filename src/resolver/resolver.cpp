#include "resolver/resolver.h"

namespace zk {

void BuiltinList::add(ast::Node* node) {
    m_nodes.add(node);
    // A later declaration of a name already present stays reachable through
    // the list but never through the index: the first one wins.
    m_first_by_name.insert(ScopeKey(node->name), node);
}

ZelType* Resolver::node_get_type(ast::Node* node) {
    if (node->resolved_node && node->resolved_node->resolved_type) return node->resolved_node->resolved_type;
    return node->resolved_type;
}

}  // namespace zk
