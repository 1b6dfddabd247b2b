#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/array.h"
#include "sema/scope.h"
#include "util/map.h"
#include "util/name_hash.h"

namespace zk {

namespace ast {
struct Node;
}

// Hashing that lets a table keyed by std::string be searched with a
// string_view or a literal without building a string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return name_hash(text); }
};
using NameEq = std::equal_to<>;

template <typename V>
using name_map = map<std::string, V, NameHash, NameEq>;

// The builtin declarations in the order they were added (the primitive
// names, then the runtime's exports), with an index from a name to the first
// declaration of that name. Every identifier of every module is looked up
// here first, so the lookup must not scan the list; the index keeps the
// first-added declaration, which is what a scan from the front would find.
// Appending goes only through `add`, so the index cannot drift from the list.
class BuiltinList {
public:
    void add(ast::Node* node);

    // The first declaration named `name`, or null.
    ast::Node* find(std::string_view name) const { return find(ScopeKey(name)); }
    // The same with the name hashed already (the key a scope walk uses).
    ast::Node* find(const ScopeKey& key) const {
        const ScopeBinding* binding = m_first_by_name.find(key);
        return binding ? binding->second : nullptr;
    }

    const array<ast::Node*>& nodes() const { return m_nodes; }
    size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    ast::Node* operator[](size_t index) const { return m_nodes[index]; }
    auto begin() const { return m_nodes.begin(); }
    auto end() const { return m_nodes.end(); }

private:
    array<ast::Node*> m_nodes;
    // Keeps the first declaration of each name (insert never replaces).
    ScopeSymbols m_first_by_name;
};

}  // namespace zk
