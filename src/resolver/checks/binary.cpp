// Binary operators and assignments. An assignment writes a place and may be
// the first initialisation of a variable; the other operators follow the
// built-in rules of their operand kinds (comparisons, pointer arithmetic,
// `??`, integer promotion) unless the left operand's type overloads them
// through a `std.ops` trait.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

bool is_comparison(TokenType op) {
    return op == TokenType::LT || op == TokenType::LE || op == TokenType::GT || op == TokenType::GE ||
           op == TokenType::EQ || op == TokenType::NE;
}

// Whether an expression is a literal, through parentheses: a literal is a
// value, never storage that can be written or borrowed.
bool is_literal_operand(const ast::Node* node) {
    while (node && node->type == ast::NodeType::ParenExpr) node = node->data.child_expr;
    return node && node->type == ast::NodeType::LiteralExpr;
}

int32_t integer_bits(const ZelType* type) {
    if (type->kind == TypeKind::Int) return type->data.int_.bit_count;
    if (type->kind == TypeKind::Byte) return 8;
    return 32;
}

// The type both operands of an arithmetic or bitwise operator take: the
// wider float, a rune when either side is one, the wider integer (an
// unsigned one over a signed one of the same width), else the left type.
ZelType* common_arithmetic_type(ZelType* left, ZelType* right) {
    const bool left_float = left->kind == TypeKind::Float;
    const bool right_float = right->kind == TypeKind::Float;
    if (left_float && right_float) {
        return right->data.float_.bit_count > left->data.float_.bit_count ? right : left;
    }
    if (left_float) return left;
    if (right_float) return right;
    if (left->is_int() && right->is_int()) {
        if (left->kind == TypeKind::Rune) return left;
        if (right->kind == TypeKind::Rune) return right;
        const int32_t left_bits = integer_bits(left);
        const int32_t right_bits = integer_bits(right);
        if (right_bits > left_bits) return right;
        if (right_bits < left_bits) return left;
        if (left->kind == TypeKind::Int && right->kind == TypeKind::Int && !left->data.int_.is_unsigned &&
            right->data.int_.is_unsigned) {
            return right;
        }
        return left;
    }
    return left;
}

// The right operand of `a && b` runs only when `a` is true, that of `a || b`
// only when it is false: the places that outcome proves non-null are
// narrowed for `b`, in a block of its own inside the current one. Null when
// nothing is narrowed (or outside a function's block).
[[gnu::noinline]] ast::Block* narrow_right_operand(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    if (!scope.parent_fn_node || !scope.block || !scope.block->scope) return nullptr;
    ast::BinOpExpr* bin = node->data.bin_op_expr;
    array<ast::Node*> places;
    resolver.collect_narrowables(bin->op1, bin->op_type == TokenType::LAND, places);
    if (places.empty()) return nullptr;

    ast::Node* block_node = resolver.create_node(ast::NodeType::Block);
    block_node->token = bin->op2->token;
    block_node->module = node->module;
    block_node->parent_fn = scope.parent_fn_node;
    ast::Block* block = block_node->data.block;
    block->scope = resolver.context()->allocator->create_scope(scope.block->scope);
    for (ast::Node* place : places) {
        ast::Node* var = resolver.create_narrowed_var(place, node, scope, nullptr);
        if (!var) continue;
        block->scope->put(var->name, var);
        bin->rhs_narrow_vars.add(var);
    }
    return block;
}

// Whether an assignment target is `this.f` for a field `f` declared by the
// struct itself: what a constructor or copy method initialises. A field of
// an embedded struct, or of another value, belongs to another initialiser.
bool is_own_field_of_this(const ast::Node* target) {
    if (target->type != ast::NodeType::DotExpr) return false;
    const ast::DotExpr* dot = target->data.dot_expr;
    const ast::Node* receiver = dot->effective_expr();
    if (!receiver || receiver->type != ast::NodeType::Identifier ||
        receiver->data.identifier->kind != ast::IdentifierKind::This) {
        return false;
    }
    return dot->resolved_struct_member && !dot->resolved_struct_member->is_promoted();
}

}  // namespace

ZelType* Resolver::case_bin_op_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::BinOpExpr* bin = node->data.bin_op_expr;
    if (bin->op_type == TokenType::QUES && scope.move_outlet) {
        // The coalesced value is moved into the outlet.
        node->resolved_outlet = scope.move_outlet;
        node->analysis.moved = true;
    }
    const bool assignment = is_assignment_op(bin->op_type);
    ZelType* left_type = nullptr;
    {
        ResolveScope left_scope = scope.set_is_lhs(assignment);
        left_type = resolve(bin->op1, left_scope, 0);
    }
    // Only storage can be assigned, whether or not the target has a type.
    if (assignment && (!is_addressable(bin->op1) || is_literal_operand(bin->op1))) {
        report_plain(node, errors::ASSIGN_TO_NON_PLACE);
    }
    if (!left_type) {
        // The right operand is read all the same: its own faults are not
        // the left's. What it would take from the left side (a lambda's
        // parameter types, an enum case's type) is unknown, as that is.
        ResolveScope right_scope = scope.set_value_type(create_type(TypeKind::Unknown)).set_is_lhs(false);
        resolve(bin->op2, right_scope, 0);
        return nullptr;
    }
    if (assignment) return resolve_assignment(node, scope, left_type);
    return resolve_binary_operands(node, scope, left_type);
}

[[gnu::noinline]] ZelType* Resolver::resolve_assignment(ast::Node* node, ResolveScope& scope, ZelType* left_type) {
    ast::BinOpExpr* bin = node->data.bin_op_expr;
    const TokenType op = bin->op_type;

    // `x! = v` on an optional x assigns the optional itself: the value is
    // resolved as a T and checked against the optional. The later revision
    // keeps the unwrap in the tree and records x as the target.
    ZelType* expected = left_type;
    ast::Node* target = bin->op1;
    if (m_ctx->revision == Revision::Later) {
        if (ZelType* value_type = retarget_optional_unwrap_assignment(bin, left_type)) {
            expected = value_type;
            target = bin->assign_target;
        }
    } else if (op == TokenType::ASS && target->type == ast::NodeType::UnaryOpExpr) {
        const ast::UnaryOpExpr* unwrap = target->data.unary_op_expr;
        ZelType* inner = unwrap->is_suffix && unwrap->op_type == TokenType::LNOT && unwrap->op1
                             ? unwrap->op1->resolved_type
                             : nullptr;
        if (inner && inner->kind == TypeKind::Optional && inner->data.pointer->elem &&
            is_same_type(inner->data.pointer->elem, left_type)) {
            target = unwrap->op1;
            bin->op1 = target;
            left_type = inner;
        }
    }

    // Writing through a dereference writes the pointee, not the variable
    // that holds the pointer.
    const bool through_deref = target->type == ast::NodeType::UnaryOpExpr &&
                               target->data.unary_op_expr->op_type == TokenType::MUL;
    ast::Node* decl = through_deref ? nullptr : target->get_decl(std::nullopt, m_ctx->revision);
    if (decl && decl->type == ast::NodeType::VarDecl) {
        ast::VarDecl* var = decl->data.var_decl;
        if (var->kind != ast::VarKind::Mutable) {
            report_named(node,
                         m_ctx->revision == Revision::Later ? errors::ASSIGN_TO_IMMUTABLE : errors::ASSIGN_TO_CONST,
                         decl->name);
        }
        // The first assignment of a variable declared without a value
        // initialises it. A field is initialised by what its constructor or
        // copy method writes, which replaces a default value.
        if (!var->is_field) {
            if (!var->initialized_at) {
                bin->is_initializing = true;
                var->initialized_at = node;
            }
        } else if (const InitContext init = get_init_context(scope);
                   init != InitContext::None && is_own_field_of_this(target)) {
            ast::Node*& slot = init == InitContext::Copy ? var->initialized_at_copy : var->initialized_at;
            if (slot == decl) slot = nullptr;
            if (!slot) {
                bin->is_initializing = true;
                mark_field_initialized(decl, node, init);
            }
        }
    }

    ZelType* right_type = nullptr;
    {
        ResolveScope right_scope = scope.set_value_type(expected).set_is_lhs(false);
        if (op == TokenType::ASS) right_scope.move_outlet = target;
        right_type = resolve(bin->op2, right_scope, 0);
    }

    record_assignment_borrows(node, right_type, left_type, scope);
    if (scope.parent_fn_node) {
        if (ast::Node* root = find_operand_root(target)) {
            track_move_sink(scope.parent_fn_node, bin->op2, right_type, root, left_type);
        }
    }
    if (!right_type) return nullptr;

    if (op == TokenType::ASS) {
        check_assignment(bin->op2, right_type, left_type, &scope, false);
        if (is_non_copyable(left_type) && is_addressable(bin->op2) && !bin->op2->analysis.moved &&
            should_destroy(bin->op2, nullptr)) {
            report_types(bin->op2, errors::CANNOT_COPY, left_type);
        }
        mark_temp_moved_if_needed(bin->op2, right_type);
        return left_type;
    }
    // A failed right operand was reported there, as in `a + b`.
    if (right_type->kind == TypeKind::Unknown) return left_type;

    const IntrinsicSymbol symbol = get_operator_intrinsic_symbol(plain_operator(op));
    if (auto call = try_resolve_operator_method(symbol, left_type, right_type, bin->op1, bin->op2, node, scope)) {
        bin->resolved_call = call->call_node;
        return left_type;
    }
    check_binary_op(node, op, left_type);
    check_assignment(bin->op2, right_type, left_type, &scope, false);
    return left_type;
}

[[gnu::noinline]] ZelType* Resolver::resolve_binary_operands(ast::Node* node, ResolveScope& scope,
                                                            ZelType* left_type) {
    ast::BinOpExpr* bin = node->data.bin_op_expr;
    const TokenType op = bin->op_type;

    ZelType* expected = left_type;
    if (op == TokenType::QUES && left_type->kind == TypeKind::Optional) expected = left_type->data.pointer->elem;
    ZelType* right_type = nullptr;
    {
        ResolveScope right_scope = scope.set_value_type(expected).set_is_lhs(false);
        if (op == TokenType::LAND || op == TokenType::LOR) {
            if (ast::Block* narrowed = narrow_right_operand(*this, node, scope)) right_scope.block = narrowed;
        }
        right_type = resolve(bin->op2, right_scope, 0);
    }
    if (!right_type) return nullptr;
    ensure_temp_owner(bin->op1, left_type, scope, false);
    ensure_temp_owner(bin->op2, right_type, scope, false);

    ZelType* bool_type = m_ctx->system_types.bool_;
    const bool unsafe = scope.is_unsafe_block;
    const TypeKind left_kind = left_type->kind;
    const TypeKind right_kind = right_type->kind;

    // A right operand that failed (undeclared, not read) was reported there:
    // whether the operator takes it is unknown, not a second fault.
    const bool right_failed = right_kind == TypeKind::Unknown;
    if (is_comparison(op)) {
        // (One still to be typed, `x <` above the next arm, may yet become
        // more than a comparison's right side: its result is unknown too.)
        if (right_failed) return bin->op2->type == ast::NodeType::Error ? right_type : bool_type;
        const bool equality = op == TokenType::EQ || op == TokenType::NE;
        if ((left_kind == TypeKind::Pointer || right_kind == TypeKind::Pointer) && !equality && !unsafe) {
            report_plain(node, errors::POINTER_COMPARISON_UNSAFE);
            return create_type(TypeKind::Unknown);
        }
        if (equality) {
            const bool left_null = left_kind == TypeKind::Null;
            const bool right_null = right_kind == TypeKind::Null;
            if ((left_kind == TypeKind::Optional && right_null) || (left_null && right_kind == TypeKind::Optional)) {
                return bool_type;
            }
            if ((left_type->is_reference() && right_null) || (left_null && right_type->is_reference())) {
                report_plain(node, errors::REFERENCE_COMPARED_TO_NULL);
                return create_type(TypeKind::Unknown);
            }
            if (left_kind == TypeKind::Optional && right_kind == TypeKind::Optional) {
                report_plain(node, errors::OPTIONALS_COMPARED);
                return create_type(TypeKind::Unknown);
            }
            if (left_null && !right_null) {
                if (can_assign(left_type, right_type, false)) {
                    bin->op1->resolved_type = right_type;
                    left_type = right_type;
                }
            } else if (right_null && !left_null) {
                if (can_assign(right_type, left_type, false)) bin->op2->resolved_type = left_type;
            }
        }
        const IntrinsicSymbol symbol = get_operator_intrinsic_symbol(op);
        if (auto call = try_resolve_operator_method(symbol, left_type, right_type, bin->op1, bin->op2, node, scope)) {
            bin->resolved_call = call->call_node;
        }
        if (!bin->resolved_call && left_type->kind != TypeKind::Optional) check_binary_op(node, op, left_type);
        return bool_type;
    }

    if (op == TokenType::LAND || op == TokenType::LOR) {
        check_assignment(bin->op1, left_type, bool_type, &scope, false);
        check_assignment(bin->op2, right_type, bool_type, &scope, false);
        return bool_type;
    }

    if (op == TokenType::ADD || op == TokenType::SUB) {
        const bool left_pointer = left_kind == TypeKind::Pointer;
        const bool right_pointer = right_kind == TypeKind::Pointer;
        ZelType* pointer = nullptr;
        if (left_pointer && right_type->is_int()) pointer = left_type;
        if (op == TokenType::ADD && right_pointer && left_type->is_int()) pointer = right_type;
        if (pointer) {
            if (unsafe) return pointer;
            report_plain(node, errors::POINTER_ARITHMETIC_UNSAFE);
            return create_type(TypeKind::Unknown);
        }
        if (op == TokenType::SUB && left_pointer && right_pointer) {
            if (!unsafe) {
                report_plain(node, errors::POINTER_ARITHMETIC_UNSAFE);
                return create_type(TypeKind::Unknown);
            }
            ZelType* left_elem = left_type->data.pointer->elem;
            ZelType* right_elem = right_type->data.pointer->elem;
            if (left_elem && right_elem && is_same_type(left_elem, right_elem)) return m_ctx->system_types.int64;
            // An element type that failed was reported where it is written.
            if (holds_unknown(left_type) || holds_unknown(right_type)) return m_ctx->system_types.int64;
            report_types(node, errors::POINTER_SUBTRACTION_TYPES, left_type, right_type);
            return create_type(TypeKind::Unknown);
        }
    }

    if (op == TokenType::QUES) {
        if (left_kind != TypeKind::Optional) {
            if (left_kind == TypeKind::Unknown) return left_type;
            report_types(node, errors::COALESCE_NOT_OPTIONAL, left_type);
            return create_type(TypeKind::Unknown);
        }
        ZelType* elem = left_type->data.pointer->elem;
        ZelType* result = elem;
        if (right_kind == TypeKind::Optional && elem && right_type->data.pointer->elem &&
            is_same_type(right_type->data.pointer->elem, elem)) {
            result = left_type;
        }
        bin->op2->analysis.conversion_type = resolve_conversion_type(right_type, result, false);
        mark_temp_moved_if_needed(bin->op2, right_type);
        if (bin->op2->analysis.moved) node->analysis.moved = true;
        check_assignment(bin->op2, right_type, result, &scope, false);
        return result;
    }

    if (right_failed) return right_type;
    ZelType* common = common_arithmetic_type(left_type, right_type);
    const IntrinsicSymbol symbol = get_operator_intrinsic_symbol(op);
    if (auto call = try_resolve_operator_method(symbol, left_type, right_type, bin->op1, bin->op2, node, scope)) {
        bin->resolved_call = call->call_node;
        return call->return_type;
    }
    check_assignment(bin->op1, left_type, common, &scope, false);
    check_assignment(bin->op2, right_type, common, &scope, false);
    check_binary_op(node, op, common);
    return common;
}

// `x! = v` assigns the optional x (later revision).
ZelType* Resolver::retarget_optional_unwrap_assignment(ast::BinOpExpr* expr, ZelType*& lhs_type) {
    if (expr->op_type != TokenType::ASS || !expr->op1 || !lhs_type) return nullptr;
    ast::Node* lhs = expr->op1;
    if (lhs->type != ast::NodeType::UnaryOpExpr) return nullptr;
    const ast::UnaryOpExpr* unwrap = lhs->data.unary_op_expr;
    if (!unwrap->is_suffix || unwrap->op_type != TokenType::LNOT || !unwrap->op1) return nullptr;
    ZelType* optional = node_get_type(unwrap->op1);
    if (!optional || optional->kind != TypeKind::Optional || !optional->data.pointer->elem) return nullptr;
    if (!is_same_type(optional->data.pointer->elem, lhs_type)) return nullptr;
    ZelType* value_type = lhs_type;
    expr->assign_target = unwrap->op1;
    lhs_type = optional;
    return value_type;
}

}  // namespace zk
