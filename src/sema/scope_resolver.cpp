#include "sema/scope_resolver.h"

#include "context/context.h"

namespace zk {

void BuiltinList::add(ast::Node* node) {
    m_nodes.add(node);
    // A later declaration of a name already present stays reachable through
    // the list but never through the index: the first one wins.
    m_first_by_name.insert(ScopeKey(node->name), node);
}

ScopeResolver::ScopeResolver(Context* allocator, const BuiltinList& builtins)
    : m_allocator(allocator), m_builtins(builtins) {
    push_scope(nullptr);
}

Scope* ScopeResolver::push_scope(ast::Node* owner) {
    Scope* scope = m_allocator->create_scope(m_current_scope);
    scope->owner = owner;
    m_current_scope = scope;
    return scope;
}

bool ScopeResolver::declare_symbol(std::string_view name, ast::Node* node) {
    // Type names of the builtins cannot be redeclared anywhere; builtin
    // functions, variables and typedefs can (but stay the answer of a lookup).
    const ScopeKey key(name);
    if (ast::Node* builtin = m_builtins.find(key)) {
        switch (builtin->type) {
            case ast::NodeType::Primitive:
            case ast::NodeType::StructDecl:
            case ast::NodeType::EnumDecl:
                return false;
            default:
                break;
        }
    }
    // A name bound in this scope already keeps its first declaration.
    return m_current_scope->symbols.insert(key, node);
}

ast::Node* ScopeResolver::find_symbol(std::string_view name, Scope* scope) const {
    const ScopeKey key(name);
    if (ast::Node* builtin = m_builtins.find(key)) return builtin;
    Scope* start = scope ? scope : m_current_scope;
    return start ? start->find_one(key, true) : nullptr;
}

array<ast::Node*> ScopeResolver::get_all_symbols(Scope* scope) const {
    Scope* start = scope ? scope : m_current_scope;
    array<ast::Node*> result;
    if (start) result = start->get_all_recursive();
    result.insert(result.end(), m_builtins.begin(), m_builtins.end());
    return result;
}

}  // namespace zk
