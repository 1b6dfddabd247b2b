// Values built from parts: tuples.

#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::case_tuple_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    // The tuple's owner is the variable or place it initialises, when there
    // is one: its items are moved into it.
    if (scope.move_outlet) node->resolved_outlet = scope.move_outlet;
    const array<ast::Node*>& items = node->data.tuple_expr->items;
    TypeList item_types;
    item_types.reserve(items.size());
    for (ast::Node* item : items) {
        ZelType* type = resolve(item, scope, 0);
        if (!type) return nullptr;
        item_types.push_back(type);
    }
    return get_tuple_type(item_types);
}

}  // namespace zk
