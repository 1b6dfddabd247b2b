#pragma once

#include <cstdint>
#include <string>

#include "ast/node.h"
#include "util/map.h"

namespace zk {

namespace ast {
struct Module;
}
struct ZelType;
struct ZelLifetime;

// Bits of the flags argument of the resolver's node walk.
enum ResolveFlag : uint32_t {
    // The prototype belongs to a function definition; its function type
    // records the enclosing container.
    IS_FN_DECL_PROTO = 1,
    // The prototype is a lambda's; types left unwritten come from the
    // expected function type. A lambda's prototype has both bits.
    IS_FN_LAMBDA = 2,
};

// The context of the node being resolved, passed by reference down the walk.
// A child context is a copy with one field changed (the `set_` operations);
// the receiver is never modified by them.
struct ResolveScope {
    bool skip_fn_bodies = false;  // written in place by the module passes
    ast::Node* parent_fn_node = nullptr;
    ZelType* parent_fn = nullptr;
    ZelType* parent_struct = nullptr;
    ZelType* value_type = nullptr;  // expected type; call resolution clears it in place
    int64_t next_enum_value = 0;    // written in place while an enum is resolved
    ast::Node* parent_loop = nullptr;
    bool is_escaping = false;
    ast::Module* module = nullptr;
    ast::Node* move_outlet = nullptr;
    ast::Block* block = nullptr;
    bool is_lhs = false;
    ZelType* parent_type_symbol = nullptr;
    bool is_fn_call = false;
    bool is_unsafe_block = false;
    bool is_sizeof_operand = false;  // only the later revision sets it
    // Inside an `if let` whose name and value are still being typed: names
    // it may yet bind are not said undeclared.
    bool binding_to_come = false;
    map<std::string, ZelLifetime*>* fn_lifetime_params = nullptr;

    ResolveScope set_parent_fn(ZelType* value) const { return with(&ResolveScope::parent_fn, value); }
    ResolveScope set_parent_struct(ZelType* value) const { return with(&ResolveScope::parent_struct, value); }
    ResolveScope set_parent_type_symbol(ZelType* value) const {
        return with(&ResolveScope::parent_type_symbol, value);
    }
    ResolveScope set_value_type(ZelType* value) const { return with(&ResolveScope::value_type, value); }
    ResolveScope set_parent_loop(ast::Node* value) const { return with(&ResolveScope::parent_loop, value); }
    ResolveScope set_is_escaping(bool value) const { return with(&ResolveScope::is_escaping, value); }
    ResolveScope set_parent_fn_node(ast::Node* value) const { return with(&ResolveScope::parent_fn_node, value); }
    ResolveScope set_module(ast::Module* value) const { return with(&ResolveScope::module, value); }
    ResolveScope set_move_outlet(ast::Node* value) const { return with(&ResolveScope::move_outlet, value); }
    ResolveScope set_block(ast::Block* value) const { return with(&ResolveScope::block, value); }
    ResolveScope set_is_lhs(bool value) const { return with(&ResolveScope::is_lhs, value); }
    ResolveScope set_is_fn_call(bool value) const { return with(&ResolveScope::is_fn_call, value); }
    ResolveScope set_is_unsafe_block(bool value) const { return with(&ResolveScope::is_unsafe_block, value); }
    ResolveScope set_binding_to_come(bool value) const { return with(&ResolveScope::binding_to_come, value); }
    ResolveScope set_is_sizeof_operand(bool value) const {
        return with(&ResolveScope::is_sizeof_operand, value);
    }

    // The FnDef record of `parent_fn_node`; null when there is none.
    ast::FnDef* parent_fn_def() const {
        return parent_fn_node && parent_fn_node->type == ast::NodeType::FnDef ? parent_fn_node->data.fn_def
                                                                               : nullptr;
    }

private:
    template <typename T, typename V>
    ResolveScope with(T ResolveScope::*field, V value) const {
        ResolveScope copy = *this;
        copy.*field = value;
        return copy;
    }
};

}  // namespace zk
