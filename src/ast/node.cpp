/*
 * Gives syntax-tree nodes their display names, compact strings, copies, and lookups of declaration
 * specifiers and declarations. Copying first takes the fields common to all nodes, then the record
 * that belongs to the node's kind, written into a record the target must already have. The lookups
 * switch on the kind and follow links from wrappers and uses towards the declaring node, giving
 * null where a kind has no answer.
 */
#include "ast/node.h"

#include "sema/kinds.h"
#include "sema/members.h"
#include "util/panic.h"

namespace zk::ast {

namespace {

// Indexed by the numeric value of `NodeType`, so the order must follow the enum. A name too many
// fails to compile, but a name too few leaves a null pointer at the end, and one out of place
// shifts the names after it.
constexpr const char* kDisplayNames[NODE_TYPE_COUNT] = {
    "error",
    "root",
    "function prototype",
    "function",
    "parameter",
    "block",
    "return statement",
    "variable",
    "binary expression",
    "unary expression",
    "literal",
    "if expression",
    "function call",
    "primitive",
    "identifier",
    "empty statement",
    "constructor expression",
    "parenthesized expression",
    "struct",
    "member access",
    "type info expression",
    "subtype expression",
    "index expression",
    "slice expression",
    "range expression",
    "typedef",
    "type sigil",
    "enum variant",
    "cast expression",
    "for statement",
    "while statement",
    "branch statement",
    "type parameter",
    "lifetime parameter",
    "prefix expression",
    "extern block",
    "try expression",
    "await expression",
    "inferred type",
    "import",
    "sizeof expression",
    "attribute",
    "binding",
    "switch expression",
    "case expression",
    "imported symbol",
    "export",
    "field initializer",
    "enum",
    "generated function",
    "throw statement",
    "implement block",
    "pack expansion",
    "destructure declaration",
    "destructure field",
    "unit expression",
    "tuple expression",
};

}  // namespace

const char* node_type_display_name(NodeType type) {
    auto index = static_cast<size_t>(type);
    return index < static_cast<size_t>(NODE_TYPE_COUNT) ? kDisplayNames[index] : "node";
}

// Empty text is held as a null `m_rep` with no allocation. Otherwise the block holds the length,
// the characters and a closing zero, so `words_for` has to leave room for that extra byte.
void CompactString::assign(std::string_view text) {
    Rep* rep = nullptr;
    if (!text.empty()) {
        // Built before the old text goes: `text` may point into it.
        rep = reinterpret_cast<Rep*>(array_allocator<size_t>().allocate(words_for(text.size())));
        rep->size = text.size();
        std::memcpy(rep->text(), text.data(), text.size());
        rep->text()[text.size()] = '\0';
    }
    if (m_rep) release(m_rep);
    m_rep = rep;
}

Visibility DeclSpec::get_visibility() const {
    // Private wins when both flags are set; with neither, the declaration is public.
    if (has_flag(DECL_PRIVATE)) return Visibility::Private;
    if (has_flag(DECL_PROTECTED)) return Visibility::Protected;
    return Visibility::Public;
}

std::string ImportSymbol::output_name() const { return alias ? alias->get_name() : name->get_name(); }

std::string EnumDecl::get_discriminator_field() const {
    return discriminator_field ? discriminator_field->get_name() : std::string("__value");
}

// The target takes over the source's place in the tree as well: `parent`, `parent_fn` and `index`
// still describe the source's position, so a copy that goes elsewhere needs them set afterwards.
void Node::clone_common(Node* target) const {
    target->type = type;
    target->token = token;
    target->module = module;
    target->name = name;
    target->resolved_type = resolved_type;
    target->analysis = analysis;
    target->parent_fn = parent_fn;
    target->index = index;
    target->parent = parent;
    target->attributes = attributes;
}

void Node::clone(Node* target) const {
    clone_common(target);

    // Record members are copied by their own copy assignment: pointers are
    // shared, containers and strings duplicated.
    switch (type) {
// Expands to one case per entry of `ZK_NODE_RECORDS`. The assignment goes through the target's own
// record pointer, so the target must have been created with a record of the same kind; changing
// `type` in `clone_common` does not provide one.
#define ZK_CLONE_RECORD(kind, record, member) \
    case NodeType::kind:                      \
        *target->data.member = *data.member;  \
        break;
        ZK_NODE_RECORDS(ZK_CLONE_RECORD)
#undef ZK_CLONE_RECORD
        case NodeType::ParenExpr:
            // This kind keeps its child directly in `data` rather than in a record, so the pointer
            // itself is copied and both nodes share the child.
            target->data.child_expr = data.child_expr;
            break;
        default:
            break;
    }
}

// Differs from `clone` only for functions, whose record is copied field by field. A field of
// `FnDef` that is not listed here keeps the value the target already had, so adding one to the
// record means deciding whether it belongs in this list.
void Node::clone_declaration(Node* target) const {
    if (type != NodeType::FnDef) {
        clone(target);
        return;
    }
    clone_common(target);
    const FnDef& source = *data.fn_def;
    FnDef& copy = *target->data.fn_def;
    copy.fn_proto = source.fn_proto;
    copy.body = source.body;
    copy.fn_kind = source.fn_kind;
    copy.decl_spec = source.decl_spec;
    copy.captures = source.captures;
    copy.capture_map = source.capture_map;
    copy.value_captures = source.value_captures;
    copy.is_generated = source.is_generated;
    copy.has_try = source.has_try;
    copy.has_cleanup = source.has_cleanup;
    copy.body_may_hold_fns = source.body_may_hold_fns;
    copy.call_sites = source.call_sites;
    copy.applied_receiver_copy_effect_call_count = source.applied_receiver_copy_effect_call_count;
    copy.next_decl_order = source.next_decl_order;
}

// Prototypes and generated functions have no specifier of their own here, so the loop moves on to
// the function behind them: a `GeneratedFn` whose `original_fn` is an `FnDef` yields that
// definition's specifier. A null link ends the loop with null. The result is the node's own
// specifier, so writes through it change the declaration.
DeclSpec* Node::get_declspec() const {
    const Node* node = this;
    while (node) {
        switch (node->type) {
            case NodeType::FnDef:
                return node->data.fn_def->decl_spec;
            case NodeType::VarDecl:
                return node->data.var_decl->decl_spec;
            case NodeType::StructDecl:
                return node->data.struct_decl->decl_spec;
            case NodeType::ExportDecl:
                return node->data.export_decl->decl_spec;
            case NodeType::EnumDecl:
                return node->data.enum_decl->decl_spec;
            case NodeType::FnProto:
                node = node->data.fn_proto->fn_def_node;
                break;
            case NodeType::GeneratedFn:
                node = node->data.generated_fn->original_fn;
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

// Returns a copy, with defaults when there is none, so changing it leaves the node untouched. Use
// `declspec_ref` to modify the specifier; that one panics where this one falls back.
DeclSpec Node::declspec() const {
    DeclSpec* spec = get_declspec();
    return spec ? *spec : DeclSpec{};
}

DeclSpec& Node::declspec_ref() const {
    DeclSpec* spec = get_declspec();
    if (!spec) panic("node type {} does not have declspec", PRINT_ENUM(type));
    return *spec;
}

Node* Node::get_decl(std::optional<uint32_t> variant, Revision revision) {
    switch (type) {
        case NodeType::FnDef:
        case NodeType::VarDecl:
        case NodeType::ExportDecl:
            return this;
        case NodeType::UnaryOpExpr:
            // The variant is not passed down, here or for identifiers, so it only takes effect
            // when the member access is the node `get_decl` was called on.
            return data.unary_op_expr->op1 ? data.unary_op_expr->op1->get_decl(std::nullopt, revision) : nullptr;
        case NodeType::Identifier:
            // The declaration is asked in turn, so an identifier whose `decl` is of a kind not
            // handled in this switch gives null rather than that node.
            return data.identifier->decl ? data.identifier->decl->get_decl(std::nullopt, revision) : nullptr;
        case NodeType::DotExpr: {
            DotExpr* dot = data.dot_expr;
            // A member of a generic struct stands for its copy in the instance
            // the caller names.
            if (revision == Revision::Earlier && variant && dot->should_resolve_variant &&
                dot->resolved_struct_member) {
                ZelStructMember* member = dot->resolved_struct_member;
                // Variants are looked up on the root member, so a member that is itself a variant
                // first steps back to its root.
                if (member->root_variant) member = member->root_variant;
                // A missing entry panics instead of falling back to `resolved_decl`, which would
                // hand the caller a declaration for a different instance than the one it named.
                ZelStructMember** found = member->variants.get(*variant);
                if (!found) panic("variant member not found: {}", dot->field ? dot->field->get_name() : std::string());
                return (*found)->node;
            }
            return dot->resolved_decl;
        }
        case NodeType::ImportSymbol:
            // Returned as it stands, without a further `get_decl` on it, and null while
            // unresolved.
            return data.import_symbol->resolved_decl;
        default:
            return nullptr;
    }
}

}  // namespace zk::ast
