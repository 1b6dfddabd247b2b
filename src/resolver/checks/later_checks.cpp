// Checks that only the later revision makes: tuple enum variants built with
// call syntax (and only with it), the fields an enum value must be given,
// moves out of a value that is only borrowed, and the assignment through
// the unwrap of an optional.

#include <algorithm>
#include <string_view>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// A field with no node, or whose node is not a VarDecl, counts as having no default, so the
// callers below treat it as required.
bool has_default_value(const ZelStructMember* field) {
    return field->node && field->node->type == ast::NodeType::VarDecl && field->node->data.var_decl->initialized_at;
}

// Passes a struct type through and turns null or any other kind into null, so callers can read
// `data.struct_` after one null test.
ZelType* struct_form_type(ZelType* type) {
    return type && type->kind == TypeKind::Struct ? type : nullptr;
}

// Only Reference and MutRef count as borrows here; a raw Pointer, a Span or a MoveRef does not.
bool is_borrow(const ZelType* type) {
    return type && (type->kind == TypeKind::Reference || type->kind == TypeKind::MutRef);
}

// The names a construction gives, sorted, so that a long list of
// initialisers against a wide enum does not cost one times the other.
class GivenNames {
public:
    void add(std::string_view name) { m_names.add(name); }
    // Must run after the last add and before the first contains, because the binary search relies
    // on sorted order. Duplicate names do no harm.
    void seal() { std::sort(m_names.begin(), m_names.end()); }
    bool contains(std::string_view name) const { return std::binary_search(m_names.begin(), m_names.end(), name); }

private:
    // Views only: the strings they point into must outlive this object and must not move while it
    // is in use.
    array<std::string_view> m_names;
};

}  // namespace

// The resolved type is asked first, after one level of This is unwrapped; the syntax node is only
// a fallback for a type that carries no variant. Gives null when neither leads to an EnumVariant
// declaration.
ZelEnumVariant* Resolver::get_resolved_enum_variant_member(ZelType* type, ast::Node* type_node) {
    if (type && type->kind == TypeKind::This && type->get_elem()) type = type->get_elem();
    if (type && type->kind == TypeKind::EnumValue && type->data.enum_value->member) {
        return type->data.enum_value->member;
    }
    if (!type_node) return nullptr;
    ast::Node* decl = nullptr;
    if (type_node->type == ast::NodeType::Identifier) {
        decl = type_node->data.identifier->decl;
    } else if (type_node->type == ast::NodeType::DotExpr) {
        decl = type_node->data.dot_expr->resolved_decl;
    } else {
        decl = type_node->get_decl(std::nullopt, m_ctx->revision);
    }
    if (!decl || decl->type != ast::NodeType::EnumVariant) return nullptr;
    return decl->data.enum_variant->resolved_enum_variant;
}

// Lists the fields of an enum's base struct that have no default, leaving promoted ones out. An
// empty result also covers a type that is no enum and an enum without a base, so callers cannot
// tell these cases apart.
array<ZelStructMember*> Resolver::get_required_enum_base_fields(ZelType* type) {
    array<ZelStructMember*> result;
    ZelType* enum_type = get_enum_type(type);
    if (!enum_type || enum_type->kind != TypeKind::Enum || !enum_type->data.enum_->base_struct) return result;
    ZelType* base = struct_form_type(eval_struct_type(enum_type->data.enum_->base_struct, nullptr));
    if (!base) return result;
    for (ZelStructMember* field : base->data.struct_->fields) {
        if (!field->is_promoted() && !has_default_value(field)) result.add(field);
    }
    return result;
}

// Collects in two passes: first the fields of the variant's resolved struct, then those of its
// payload. With a base field `id`, and a payload of `x` and `y` where `y` has a default, the
// result is `id`, `x`. The order matters, since missing fields are reported in it.
array<ZelStructMember*> Resolver::get_required_enum_fields(ZelType* type) {
    array<ZelStructMember*> result;
    if (type && type->kind == TypeKind::This && type->get_elem()) type = type->get_elem();
    if (!type || type->kind != TypeKind::EnumValue) return result;
    const ZelTypeEnumValue* value = type->data.enum_value;
    ZelType* resolved = struct_form_type(value->resolved_struct);
    if (!resolved) return result;
    for (ZelStructMember* field : resolved->data.struct_->fields) {
        if (field->is_promoted() || has_default_value(field)) continue;
        const std::string name = field->get_name();
        // The discriminator and the `__data` block are not asked of the user; what the payload
        // needs is gathered field by field below.
        if (name == value->discriminator_field || name == "__data") continue;
        result.add(field);
    }
    ZelType* payload = struct_form_type(value->variant_struct);
    ZelType* form = struct_form_type(eval_struct_type(type, nullptr));
    if (!payload || !form) return result;
    for (ZelStructMember* field : payload->data.struct_->fields) {
        if (field->is_promoted() || has_default_value(field)) continue;
        // The payload decides what is required, but the member returned is the one of the same
        // name in the enum value's own struct form. A payload field without such a counterpart is
        // left out.
        if (ZelStructMember* member = form->data.struct_->find_member(field->get_name())) result.add(member);
    }
    return result;
}

// Returns true when the construction may go on, and false after reporting exactly one error. Call
// syntax and a tuple-form variant must come together: either one without the other is an error,
// and neither is an ordinary construction that passes at once.
bool Resolver::check_tuple_enum_construct(ast::Node* node, ZelType* build) {
    if (m_ctx->revision != Revision::Later) return true;
    const ast::ConstructExpr* data = node->data.construct_expr;
    ZelEnumVariant* variant = get_resolved_enum_variant_member(build, data->type);
    const bool tuple_form = variant && variant->node && variant->node->type == ast::NodeType::EnumVariant &&
                            variant->node->data.enum_variant->is_tuple_form;
    if (!data->is_tuple_enum_construct) {
        if (!tuple_form) return true;
        error(node, errors::TUPLE_ENUM_NEEDS_CALL_SYNTAX);
        return false;
    }
    if (!tuple_form) {
        error(node, errors::TUPLE_ENUM_NEEDS_TUPLE_VARIANT);
        return false;
    }
    if (!data->field_inits.empty() || data->spread_expr) {
        error(node, errors::TUPLE_ENUM_POSITIONAL_ONLY);
        return false;
    }
    // Call syntax has only positional items, which leaves no way to name a base field, so a base
    // field without a default rules this form out. Only the first such field is reported.
    const array<ZelStructMember*> base_fields = get_required_enum_base_fields(build);
    if (!base_fields.empty()) {
        error(node, errors::TUPLE_ENUM_BASE_FIELD, base_fields[0]->get_name());
        return false;
    }
    return true;
}

void Resolver::report_missing_enum_fields(ast::Node* node, ZelType* build, ZelType* spread_type) {
    const ast::ConstructExpr* data = node->data.construct_expr;
    // A spread value that failed before may have had any field.
    if (data->spread_expr && (!spread_type || spread_type->kind == TypeKind::Unknown)) return;
    const array<ZelStructMember*> required = get_required_enum_fields(build);
    if (required.empty()) return;

    // The names stay valid while this runs: the members and tokens that
    // hold them belong to the request.
    array<std::string> owned;
    GivenNames given;
    for (const ast::Node* init_node : data->field_inits) {
        const ast::FieldInitExpr* init = init_node->data.field_init_expr;
        // An initialiser that resolved to no field gives no name, so it satisfies no required
        // field.
        if (init->field) owned.add(init->field->get_name());
    }
    const array<ZelStructMember*> payload = get_enum_payload_fields(build);
    // Items fill the payload fields in order. With three payload fields and two items, the first
    // two count as given and the third is reported if it has no default; items beyond the payload
    // are ignored here.
    const size_t positional = std::min(data->items.size(), payload.size());
    for (size_t i = 0; i < positional; ++i) owned.add(payload[i]->get_name());
    if (data->spread_expr) {
        ZelType* form = struct_form_type(eval_struct_type(to_value_type(spread_type), nullptr));
        bool has_payload_block = false;
        if (form) {
            for (ZelStructMember* field : form->data.struct_->fields) {
                if (field->is_promoted()) continue;
                owned.add(field->get_name());
                if (owned.back() == "__data") has_payload_block = true;
            }
        }
        // A spread value whose form holds a `__data` member brings the payload as one block, so
        // every payload field of the built type counts as given.
        if (has_payload_block) {
            for (ZelStructMember* field : payload) owned.add(field->get_name());
        }
    }
    // The views are taken only once `owned` is complete, since a growing array may move its
    // strings and leave earlier views dangling.
    for (const std::string& name : owned) given.add(name);
    given.seal();

    std::string built;
    for (ZelStructMember* field : required) {
        const std::string name = field->get_name();
        if (given.contains(name)) continue;
        // The type's display text is built at the first missing field and reused for the rest, so
        // a complete construction never pays for it.
        if (built.empty()) built = format_type_display(build);
        error(node, errors::MISSING_FIELD, name, built);
    }
}

// When `handled` comes back true, the returned type is the final answer, even if it is null. When
// it is false, nothing was decided and the caller goes on with the node as a construction.
ZelType* Resolver::resolve_call_written_as_construct(ast::Node* node, ResolveScope& scope, bool& handled) {
    handled = false;
    ast::ConstructExpr* data = node->data.construct_expr;
    ast::Node* callee = data->type;
    if (m_ctx->revision != Revision::Later || !data->is_tuple_enum_construct || !callee) return nullptr;
    if (node->resolved_node) {
        handled = true;
        return resolve(node->resolved_node, scope, 0);
    }
    // A bare name of a variant of the enum the context expects builds it,
    // whatever else the name means.
    if (callee->type == ast::NodeType::Identifier && scope.value_type &&
        find_expected_enum_variant(callee->name, scope.value_type)) {
        return nullptr;
    }

    // The callee is resolved as a call resolves it; the construction reads
    // the same (memoised) type when it is no function.
    ZelType* callee_type = nullptr;
    {
        // The scope is passed by reference and shared with the caller, so the fields are saved
        // here and put back before any return below.
        ZelType* const value_type = scope.value_type;
        const bool is_lhs = scope.is_lhs;
        const bool is_fn_call = scope.is_fn_call;
        scope.is_lhs = false;
        scope.is_fn_call = true;
        callee_type = resolve(callee, scope, 0);
        scope.value_type = value_type;
        scope.is_lhs = is_lhs;
        scope.is_fn_call = is_fn_call;
    }
    // Reported where it failed; resolving it again would report it twice.
    if (!callee_type) {
        handled = true;
        return nullptr;
    }
    const TypeKind kind = callee_type->kind;
    // A callee that is a type or another value leaves `handled` false, which hands the node back
    // to the construction path.
    if (kind != TypeKind::Fn && kind != TypeKind::FnLambda) return nullptr;

    ast::Node* call = create_node(ast::NodeType::FnCallExpr);
    call->token = node->token;
    call->end_token = node->end_token;
    call->module = node->module;
    call->parent = node->parent;
    ast::FnCallExpr* call_data = call->data.fn_call_expr;
    call_data->fn_ref_expr = callee;
    call_data->args = data->items;
    // Stored before the call is resolved, so a later visit takes the early return above instead of
    // building a second call.
    node->resolved_node = call;
    handled = true;
    // A call that failed was reported: its type is unknown from now on, so
    // that asking for the construction again does not report it twice.
    ZelType* type = resolve(call, scope, 0);
    if (!type) call->resolved_type = type = create_type(TypeKind::Unknown);
    return type;
}

// Walks from the outermost access towards its root and returns the first node that steps through a
// borrow, or null if there is none. For `a.b.c` where `a` is a reference and `a.b` is a plain
// value, the walk passes `a.b.c` and returns `a.b`.
ast::Node* Resolver::find_nonowning_deref(ast::Node* node) {
    while (node) {
        switch (node->type) {
            case ast::NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = node->data.unary_op_expr;
                if (unary->op_type != TokenType::MUL || unary->is_suffix) return nullptr;
                // A dereference resolved to a call is returned whatever its operand's type, as is
                // an index resolved to a method below.
                if (unary->resolved_call) return node;
                // The walk ends here either way: dereferencing something that is not a borrow,
                // such as a raw pointer, gives null without a look at the operand's own path.
                return unary->op1 && is_borrow(node_get_type(unary->op1)) ? node : nullptr;
            }
            case ast::NodeType::ParenExpr:
                node = node->data.child_expr;
                continue;
            case ast::NodeType::DotExpr: {
                ast::Node* base = node->data.dot_expr->effective_expr();
                if (!base) return nullptr;
                if (is_borrow(node_get_type(base))) return node;
                node = base;
                continue;
            }
            case ast::NodeType::IndexExpr: {
                const ast::IndexExpr* index = node->data.index_expr;
                if (index->resolved_method) return node;
                if (!index->expr) return nullptr;
                if (is_borrow(node_get_type(index->expr))) return node;
                node = index->expr;
                continue;
            }
            default:
                return nullptr;
        }
    }
    return nullptr;
}

// For `x! = v` with `x` an optional of T, the assignment is pointed at `x` itself: `assign_target`
// becomes `x`, `lhs_type` changes from T to the optional, and T is returned. Null means that the
// pattern did not match and nothing was changed.
ZelType* Resolver::retarget_optional_unwrap_assignment(ast::BinOpExpr* expr, ZelType*& lhs_type) {
    if (expr->op_type != TokenType::ASS || !expr->op1 || !lhs_type) return nullptr;
    ast::Node* lhs = expr->op1;
    if (lhs->type != ast::NodeType::UnaryOpExpr) return nullptr;
    const ast::UnaryOpExpr* unwrap = lhs->data.unary_op_expr;
    if (!unwrap->is_suffix || unwrap->op_type != TokenType::LNOT || !unwrap->op1) return nullptr;
    ZelType* optional = node_get_type(unwrap->op1);
    if (!optional || optional->kind != TypeKind::Optional || !optional->data.pointer->elem) return nullptr;
    if (!is_same_type(optional->data.pointer->elem, lhs_type)) return nullptr;
    // Kept before `lhs_type` is overwritten, as it is the caller's variable.
    ZelType* value_type = lhs_type;
    expr->assign_target = unwrap->op1;
    lhs_type = optional;
    return value_type;
}

}  // namespace zk
