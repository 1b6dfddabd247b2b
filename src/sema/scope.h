#pragma once

#include <string>

#include "util/array.h"
#include "util/map.h"

namespace zk {

namespace ast {
struct Node;
enum class NodeType : uint8_t;
}

// A lexical scope: names bound to declarations. Made only by create_scope.
struct Scope {
    Scope* parent = nullptr;
    ast::Node* owner = nullptr;  // the node that opened the scope, may be null
    map<std::string, ast::Node*> symbols;

    explicit Scope(Scope* parent_) : parent(parent_) {}

    ast::Node* find_one(const std::string& name, bool recursive) const;
    void put(const std::string& name, ast::Node* node) { symbols[name] = node; }
    ast::Node* find_export(const std::string& name) const;
    array<ast::Node*> get_all() const;
    array<ast::Node*> get_all_recursive() const;
    ast::Node* find_parent(ast::NodeType node_type) const;
};

}  // namespace zk
