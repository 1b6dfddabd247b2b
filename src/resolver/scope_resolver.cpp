#include "resolver/scope_resolver.h"

#include "context/context.h"
#include "resolver/resolver.h"

namespace zk {

ScopeResolver::ScopeResolver(Resolver* resolver) : m_resolver(resolver) { push_scope(nullptr); }

Scope* ScopeResolver::push_scope(ast::Node* owner) {
    Scope* scope = m_resolver->context()->allocator->create_scope(m_current_scope);
    scope->owner = owner;
    m_current_scope = scope;
    return scope;
}

bool ScopeResolver::declare_symbol(std::string_view name, ast::Node* node) {
    // Type names of the builtins cannot be redeclared anywhere; builtin
    // functions, variables and typedefs can (but stay the answer of a lookup).
    const ScopeKey key(name);
    if (ast::Node* builtin = m_resolver->get_builtin(key)) {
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
    if (ast::Node* builtin = m_resolver->get_builtin(key)) return builtin;
    Scope* start = scope ? scope : m_current_scope;
    return start ? start->find_one(key, true) : nullptr;
}

array<ast::Node*> ScopeResolver::get_all_symbols(Scope* scope) const {
    Scope* start = scope ? scope : m_current_scope;
    array<ast::Node*> result;
    if (start) result = start->get_all_recursive();
    const BuiltinList& builtins = m_resolver->context()->builtins;
    result.insert(result.end(), builtins.begin(), builtins.end());
    return result;
}

}  // namespace zk
