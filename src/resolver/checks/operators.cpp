// What the operator checks share: the trait of each operator token, whether
// an operator applies to a type, operator overloading through the traits of
// `std.ops`, the root declaration of an operand, and the diagnostics with
// type texts (built here, outside the checks' frames, so that the frames of
// a deep operator chain stay small).

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// The method type of an operator method with `param_count` parameters, or
// null when the member is not such a method.
ZelTypeFn* operator_method_type(const ZelStructMember* member, size_t param_count) {
    if (!member || !member->resolved_type || member->resolved_type->kind != TypeKind::Fn) return nullptr;
    ZelTypeFn* fn = member->resolved_type->data.fn;
    return fn->params.size() == param_count ? fn : nullptr;
}

}  // namespace

IntrinsicSymbol Resolver::get_operator_intrinsic_symbol(TokenType op_type) {
    switch (op_type) {
        case TokenType::ADD: return IntrinsicSymbol::Add;
        case TokenType::SUB: return IntrinsicSymbol::Sub;
        case TokenType::MUL: return IntrinsicSymbol::Mul;
        case TokenType::DIV: return IntrinsicSymbol::Div;
        case TokenType::MOD: return IntrinsicSymbol::Rem;
        case TokenType::LSHIFT: return IntrinsicSymbol::Shl;
        case TokenType::RSHIFT: return IntrinsicSymbol::Shr;
        case TokenType::AND: return IntrinsicSymbol::BitAnd;
        case TokenType::OR: return IntrinsicSymbol::BitOr;
        case TokenType::XOR: return IntrinsicSymbol::BitXor;
        case TokenType::LT:
        case TokenType::LE:
        case TokenType::GT:
        case TokenType::GE: return IntrinsicSymbol::Ord;
        case TokenType::EQ:
        case TokenType::NE: return IntrinsicSymbol::Eq;
        default: return IntrinsicSymbol::None;
    }
}

void Resolver::check_binary_op(ast::Node* node, TokenType op_type, ZelType* type) {
    if (!type || type->kind == TypeKind::Unknown) return;
    const TokenType plain = plain_operator(op_type);
    if (node->type == ast::NodeType::BinOpExpr && node->data.bin_op_expr->resolved_call) return;
    const IntrinsicSymbol symbol = get_operator_intrinsic_symbol(plain);
    if (symbol != IntrinsicSymbol::None) {
        if (builtin_satisfies_intrinsic(type, symbol)) return;
        if (type->kind == TypeKind::Placeholder) {
            // A bound that failed (reported where it is written) may be the
            // one that gives the operator.
            if (has_failed_bound(type)) return;
            for (ZelType* bound : get_placeholder_traits(type)) {
                if (!ZelTypeStruct::is_interface(bound)) continue;
                for (IntrinsicSymbol held : interface_get_intrinsics(bound)) {
                    if (held == symbol) return;
                }
            }
        }
    }
    report_invalid_operator(node, get_token_symbol(plain), type);
}

std::optional<Resolver::OperatorMethodCall> Resolver::try_resolve_operator_method(
    IntrinsicSymbol symbol, ZelType* t1, ZelType* t2, ast::Node* op1, ast::Node* op2, ast::Node* node,
    ResolveScope& scope) {
    if (symbol == IntrinsicSymbol::None || !t1) return std::nullopt;
    const size_t param_count = t2 ? 1 : 0;
    ZelStructMember* method = nullptr;
    ZelTypeFn* method_type = nullptr;
    ZelType* result = nullptr;

    ZelType* struct_type = eval_struct_type(t1, node);
    ZelStructMember* const* entry =
        struct_type ? struct_type->data.struct_->member_intrinsics.get(symbol) : nullptr;
    if (entry && *entry) {
        method = *entry;
        method_type = operator_method_type(method, param_count);
        if (!method_type) return std::nullopt;
        if (t2) {
            ZelType* param = method_type->params[0];
            if (param && param->kind == TypeKind::Reference) param = param->data.pointer->elem;
            // A parameter type that failed (reported where it is written)
            // takes any operand: the method is still the operator.
            if (!param || (!holds_unknown(param) && !can_assign(t2, param, false))) return std::nullopt;
        }
        result = method_type->return_type;
    } else if (t1->kind == TypeKind::Placeholder) {
        // A type parameter has the operator of the first bound that gives
        // one: a method of the bound, or the bound being the trait itself.
        for (ZelType* bound : get_placeholder_traits(t1)) {
            if (!ZelTypeStruct::is_interface(bound)) continue;
            ZelTypeStruct* trait = resolve_struct_type(bound);
            if (!trait) continue;
            ZelStructMember* candidate = nullptr;
            if (ZelStructMember* const* found = trait->member_intrinsics.get(symbol); found && *found) {
                if ((*found)->is_method()) candidate = *found;
            }
            if (!candidate && trait->node) {
                auto named = m_ctx->intrinsic_symbols.find(resolve_global_id(trait->node));
                if (named != m_ctx->intrinsic_symbols.end() && named->second == symbol) {
                    for (ZelStructMember* member : trait->members) {
                        if (member->is_method()) {
                            candidate = member;
                            break;
                        }
                    }
                }
            }
            if (!candidate) continue;
            method = candidate;
            method_type = operator_method_type(candidate, param_count);
            if (method_type) {
                // The trait's `This` is the type parameter the operator is
                // used on, so its operand checks against that type.
                ZelType* bound_type = substitute_this_type(candidate->resolved_type, t1);
                if (bound_type && bound_type->kind == TypeKind::Fn) method_type = bound_type->data.fn;
                result = t1;
            }
            break;
        }
    }
    if (!method || !method_type || !result) return std::nullopt;

    // The operator becomes a call of the method on the left operand.
    ast::Node* access = create_node(ast::NodeType::DotExpr);
    access->token = node->token;
    access->module = node->module;
    ast::DotExpr* dot = access->data.dot_expr;
    dot->expr = op1;
    dot->field = method->node ? method->node->token : nullptr;
    dot->resolved_struct_member = method;
    dot->resolved_decl = method->node;

    ast::Node* call = create_node(ast::NodeType::FnCallExpr);
    call->token = node->token;
    call->module = node->module;
    ast::FnCallExpr* call_data = call->data.fn_call_expr;
    call_data->fn_ref_expr = access;
    if (op2) {
        ast::Node* arg = op2;
        ZelType* param = method_type->params[0];
        if (param && param->kind == TypeKind::Reference) {
            // A method that takes its operand by reference is passed `&rhs`.
            arg = create_node(ast::NodeType::UnaryOpExpr);
            arg->token = op2->token;
            arg->module = op2->module;
            arg->data.unary_op_expr->op_type = TokenType::AND;
            arg->data.unary_op_expr->op1 = op2;
            arg->resolved_type = get_pointer_type(t2, TypeKind::Reference);
        }
        call_data->args.add(arg);
    }
    ZelType* call_type = resolve_fn_call(call, scope, method_type, &call_data->args, method->node);
    if (call_type) call->resolved_type = call_type;
    return OperatorMethodCall{call, result};
}

ast::Node* Resolver::find_operand_root(ast::Node* node) {
    while (node) {
        switch (node->type) {
            case ast::NodeType::VarDecl:
            case ast::NodeType::ParamDecl:
                return node;
            case ast::NodeType::UnaryOpExpr:
                node = node->data.unary_op_expr->op1;
                continue;
            case ast::NodeType::Identifier:
                if (node->data.identifier->kind != ast::IdentifierKind::Value) return node;
                node = node->data.identifier->decl;
                if (node && node->type != ast::NodeType::VarDecl && node->type != ast::NodeType::ParamDecl) {
                    return nullptr;
                }
                continue;
            case ast::NodeType::DotExpr:
                node = node->data.dot_expr->effective_expr();
                continue;
            case ast::NodeType::ParenExpr:
                node = node->data.child_expr;
                continue;
            case ast::NodeType::IndexExpr:
                node = node->data.index_expr->expr;
                continue;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

ZelType* Resolver::uint32_type() {
    // The type users spell "uint32", so that messages name it.
    ast::Node* builtin = get_builtin("uint32");
    ZelType* named = builtin ? to_value_type(node_get_type(builtin)) : nullptr;
    return named ? named : m_ctx->system_types.uint32;
}

void Resolver::report_types(ast::Node* node, const char* message, ZelType* first, ZelType* second) {
    if (second) {
        error(node, fmt::runtime(message), format_type_display(first), format_type_display(second));
    } else {
        error(node, fmt::runtime(message), format_type_display(first));
    }
}

void Resolver::report_invalid_operator(ast::Node* node, std::string_view spelling, ZelType* type) {
    // The operator may come from the interface that failed, reported there.
    if (const ZelTypeStruct* record = resolve_struct_type(type); record && record->lost_base) return;
    error(node, errors::INVALID_OPERATOR, std::string(spelling), format_type_display(type));
}

void Resolver::report_plain(ast::Node* node, const char* message) { error(node, fmt::runtime(message)); }

void Resolver::report_named(ast::Node* node, const char* message, const std::string& name) {
    error(node, fmt::runtime(message), name);
}

}  // namespace zk
