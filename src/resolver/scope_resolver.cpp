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

bool ScopeResolver::declare_symbol(const std::string& name, ast::Node* node) {
    if (m_current_scope->find_one(name, false)) return false;
    // Type names of the builtins cannot be redeclared anywhere; builtin
    // functions, variables and typedefs can (but stay the answer of a lookup).
    if (ast::Node* builtin = m_resolver->get_builtin(name)) {
        switch (builtin->type) {
            case ast::NodeType::Primitive:
            case ast::NodeType::StructDecl:
            case ast::NodeType::EnumDecl:
                return false;
            default:
                break;
        }
    }
    m_current_scope->put(name, node);
    return true;
}

ast::Node* ScopeResolver::find_symbol(const std::string& name, Scope* scope) const {
    if (ast::Node* builtin = m_resolver->get_builtin(name)) return builtin;
    Scope* start = scope ? scope : m_current_scope;
    return start ? start->find_one(name, true) : nullptr;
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
