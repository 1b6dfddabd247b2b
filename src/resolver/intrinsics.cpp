/*
 * Ties declarations to intrinsic symbols and answers which symbols a type supports. A function's
 * symbol is found through its module's name table, cached on the node, and its declaration
 * recorded in a map on the shared context, from which later lookups by symbol read. The remaining
 * queries cover built-in types, structs and interfaces.
 */
#include <algorithm>

#include "resolver/resolver.h"

namespace zk {

IntrinsicSymbol Resolver::resolve_intrinsic_symbol(ast::Node* node) {
    // A hit was stored on the node by an earlier call, which also did the recording below, so
    // neither is repeated.
    if (node->symbol != IntrinsicSymbol::None) return node->symbol;
    if (!node->module || node->name.empty()) return IntrinsicSymbol::None;

    const IntrinsicNameTable* names = m_ctx->intrinsic_names_of(node->module);
    if (!names) return IntrinsicSymbol::None;
    auto found = names->find(node->name);
    // Not cached on a miss: the node is asked again next time.
    if (found == names->end()) return IntrinsicSymbol::None;

    IntrinsicSymbol symbol = found->second;
    node->symbol = symbol;
    // While modules are resolved, the first function that asks is the
    // declaration of its symbol (the intrinsics module overrides it later).
    if (node->type == ast::NodeType::FnDef) m_ctx->intrinsic_decls.try_emplace(symbol, node);
    return symbol;
}

// Makes this module's functions the declarations of their symbols, replacing any that were
// recorded on first use. If two functions here share a symbol, the last one wins.
void Resolver::register_intrinsic_decls(ast::Module* module) {
    if (!module || !module->root) return;
    auto register_fn = [&](ast::Node* decl) {
        if (decl->type != ast::NodeType::FnDef) return;
        IntrinsicSymbol symbol = resolve_intrinsic_symbol(decl);
        // The call above may just have recorded this node with try_emplace, which keeps an older
        // entry; assigning here is what overrides it.
        if (symbol != IntrinsicSymbol::None) m_ctx->intrinsic_decls.insert_or_assign(symbol, decl);
    };
    for (ast::Node* decl : module->root->data.root->top_level_decls) {
        if (decl->type == ast::NodeType::FnDef) {
            register_fn(decl);
        } else if (decl->type == ast::NodeType::ExternDecl) {
            // Functions inside an extern block are not top-level declarations themselves, so its
            // members are walked one level down.
            for (ast::Node* member : decl->data.extern_decl->members) register_fn(member);
        }
    }
}

// Null when no function has been recorded for the symbol so far, so the answer depends on which
// modules were resolved before.
ast::Node* Resolver::get_intrinsic_decl(IntrinsicSymbol symbol) const {
    ast::Node* const* found = m_ctx->intrinsic_decls.get(symbol);
    return found ? *found : nullptr;
}

bool Resolver::builtin_satisfies_intrinsic(ZelType* type, IntrinsicSymbol symbol) const {
    TypeKind kind = type->kind;
    bool is_number = kind == TypeKind::Int || kind == TypeKind::Float || kind == TypeKind::Byte ||
                     kind == TypeKind::Rune;
    switch (symbol) {
        case IntrinsicSymbol::Add:
        case IntrinsicSymbol::Sub:
        case IntrinsicSymbol::Mul:
        case IntrinsicSymbol::Div:
        case IntrinsicSymbol::Rem:
        case IntrinsicSymbol::Neg:
            return is_number;
        case IntrinsicSymbol::BitAnd:
        case IntrinsicSymbol::BitOr:
        case IntrinsicSymbol::BitXor:
        case IntrinsicSymbol::BitNot:
        case IntrinsicSymbol::Shl:
        case IntrinsicSymbol::Shr:
            return type->is_int();
        case IntrinsicSymbol::Eq:
        case IntrinsicSymbol::Ord:
            if (is_number || kind == TypeKind::Bool || type->is_pointer_like()) return true;
            // An enum value compares only when its parent enum is plain; one without a parent enum
            // does not.
            if (kind == TypeKind::EnumValue && type->data.enum_value->enum_type) {
                ZelTypeEnum* parent = type->data.enum_value->parent_enum();
                return parent && parent->is_plain;
            }
            return false;
        // Narrower than Eq: a pointer-like type can be compared but gets false here.
        case IntrinsicSymbol::Hash:
            return is_number || kind == TypeKind::Bool;
        default:
            return false;
    }
}

bool Resolver::has_interface_impl(ZelTypeStruct* struct_record, std::string_view name) const {
    auto found = m_ctx->intrinsic_symbols.find(name);
    if (found == m_ctx->intrinsic_symbols.end()) return false;
    IntrinsicSymbol symbol = found->second;
    // Sized is never looked up among the listed interfaces: every struct record that is not an
    // interface has it.
    if (symbol == IntrinsicSymbol::Sized) return !struct_record->is_interface();
    return std::any_of(struct_record->interfaces.begin(), struct_record->interfaces.end(),
                       [&](InterfaceImpl* impl) { return impl->inteface_symbol == symbol; });
}

// Lists the symbols of an interface and of all it embeds, directly or not, without duplicates and
// in the order first met.
array<IntrinsicSymbol> Resolver::interface_get_intrinsics(ZelType* interface_type) {
    array<IntrinsicSymbol> result;
    // Interfaces may embed each other in a cycle: each one is read once.
    array<ZelType*> visited;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    auto collect = [&](auto& self, ZelType* type) -> void {
        if (!ZelTypeStruct::is_interface(type)) return;
        if (std::find(visited.begin(), visited.end(), type) != visited.end()) return;
        // Marked before the embeds are walked: if A embeds B and B embeds A, the second visit to A
        // returns at once.
        visited.add(type);
        ZelTypeStruct* record = type->data.struct_;
        if (record->node) {
            auto found = m_ctx->intrinsic_symbols.find(resolve_global_id(record->node));
            if (found != m_ctx->intrinsic_symbols.end() &&
                std::find(result.begin(), result.end(), found->second) == result.end()) {
                result.add(found->second);
            }
        }
        // Embeds are followed even when this interface has no symbol of its own.
        for (ZelType* embed : record->embeds) self(self, embed);
    };
    collect(collect, interface_type);
    return result;
}

}  // namespace zk
