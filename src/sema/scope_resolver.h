#pragma once

#include <string_view>

#include "ast/node.h"
#include "sema/builtin_list.h"
#include "sema/scope.h"
#include "util/array.h"

namespace zk {

class Context;

// The lexical scope stack. The parser declares every named declaration in it
// and binds identifiers through it; the scopes it opens belong to the
// compilation context and outlive the stack. It sees the builtins only as a
// list of declarations, never the resolver that filled it.
class ScopeResolver {
public:
    // Opens the root scope (no parent, no owner) and makes it current.
    ScopeResolver(Context* allocator, const BuiltinList& builtins);

    Scope* push_scope(ast::Node* owner);
    // Makes the parent of the current scope current; popping the root leaves
    // no current scope.
    void pop_scope() {
        if (m_current_scope) m_current_scope = m_current_scope->parent;
    }
    Scope* get_scope() const { return m_current_scope; }

    // Binds `name` to `node` in the current scope. Refused (false) when the
    // current scope binds the name already or when it names a builtin
    // primitive, struct or enum.
    bool declare_symbol(std::string_view name, ast::Node* node);
    // Builtins first, then `scope` (the current scope when null) outward.
    ast::Node* find_symbol(std::string_view name, Scope* scope = nullptr) const;
    // Every declaration visible from `scope`, innermost scope first, then
    // the builtins in order; duplicates are kept.
    array<ast::Node*> get_all_symbols(Scope* scope = nullptr) const;

private:
    Context* m_allocator;
    const BuiltinList& m_builtins;
    Scope* m_current_scope = nullptr;
};

}  // namespace zk
