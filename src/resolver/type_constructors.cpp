/*
 * Makes nodes and types from the context's allocator. The create functions return a new object at
 * each call, even for equal arguments, while get_pointer_type keeps one object per kind and
 * element, so repeated requests can be compared by address.
 */
#include "context/context.h"
#include "resolver/resolver.h"

namespace zk {

ast::Node* Resolver::create_node(ast::NodeType type) { return m_ctx->allocator->create_node(type); }

ZelType* Resolver::create_type(TypeKind kind) { return m_ctx->allocator->create_type(kind); }

ZelType* Resolver::create_pointer_type(ZelType* elem, TypeKind kind) {
    ZelType* type = create_type(kind);
    type->data.pointer->elem = elem;
    // A null element is accepted and leaves the flag false.
    type->is_placeholder = elem && elem->is_placeholder;
    return type;
}

ZelType* Resolver::create_int_type(int32_t bit_count, bool is_unsigned) {
    ZelType* type = create_type(TypeKind::Int);
    type->data.int_.bit_count = bit_count;
    type->data.int_.is_unsigned = is_unsigned;
    return type;
}

ZelType* Resolver::create_float_type(int32_t bit_count) {
    ZelType* type = create_type(TypeKind::Float);
    type->data.float_.bit_count = bit_count;
    return type;
}

ast::Node* Resolver::get_dummy_var(const std::string& name, ast::Node* expr) {
    ast::Node* node = create_node(ast::NodeType::VarDecl);
    node->name = name;
    node->data.var_decl->expr = expr;
    node->data.var_decl->is_generated = true;
    return node;
}

// A missing element gets an empty slot that is filled at once, so a single lookup serves both the
// hit and the miss.
ZelType* Resolver::get_pointer_type(ZelType* elem, TypeKind kind) {
    map<ZelType*, ZelType*>& table = m_ctx->pointer_of[static_cast<size_t>(kind)];
    auto [it, inserted] = table.try_emplace(elem, nullptr);
    if (inserted) it->second = create_pointer_type(elem, kind);
    return it->second;
}

}  // namespace zk
