#include "sema/scope.h"

#include "ast/node.h"

namespace zk {

ast::Node* Scope::find_one(const std::string& name, bool recursive) const {
    for (const Scope* scope = this; scope; scope = recursive ? scope->parent : nullptr) {
        if (ast::Node* const* found = scope->symbols.get(name)) return *found;
    }
    return nullptr;
}

ast::Node* Scope::find_export(const std::string& name) const {
    ast::Node* const* found = symbols.get(name);
    if (!found || !*found) return nullptr;
    ast::DeclSpec* spec = (*found)->get_declspec();
    return spec && spec->is_exported() ? *found : nullptr;
}

array<ast::Node*> Scope::get_all() const {
    array<ast::Node*> result;
    result.reserve(symbols.size());
    for (const auto& entry : symbols) result.add(entry.second);
    return result;
}

array<ast::Node*> Scope::get_all_recursive() const {
    array<ast::Node*> result;
    for (const Scope* scope = this; scope; scope = scope->parent) {
        for (const auto& entry : scope->symbols) result.add(entry.second);
    }
    return result;
}

ast::Node* Scope::find_parent(ast::NodeType node_type) const {
    for (const Scope* scope = this; scope; scope = scope->parent) {
        if (!scope->owner) return nullptr;
        if (scope->owner->type == node_type) return scope->owner;
    }
    return nullptr;
}

}  // namespace zk
