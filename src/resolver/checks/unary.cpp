// Unary operators: `move`, the references `&`, `&mut` and `&move`,
// dereference, the postfix unwrap `!`, logical not, the signs, `~`, and
// increment and decrement. A move is recorded as a sink of the operand's
// root in the function's flow; dereferences and unwraps of a struct go
// through its `Deref` / `Unwrap` operator methods.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

// Bytes and runes count as numbers here, so the signs, `++` and `--` accept them. `~` does not ask
// this function; it asks `is_int()`.
bool is_number(const ZelType* type) {
    return type->kind == TypeKind::Int || type->kind == TypeKind::Float || type->kind == TypeKind::Byte ||
           type->kind == TypeKind::Rune;
}

// The value a reference-typed operator method result stands for.
ZelType* referenced(ZelType* type) {
    // Anything that is not a reference with a known element comes back unchanged, null included.
    return type && type->is_reference() && type->data.pointer->elem ? type->data.pointer->elem : type;
}

// Gives the operator's text for the invalid-operator report. An operator outside the list gives an
// empty text, not a failure.
const char* unary_spelling(TokenType op) {
    switch (op) {
        case TokenType::SUB: return "-";
        case TokenType::ADD: return "+";
        case TokenType::NOT: return "~";
        case TokenType::INC: return "++";
        case TokenType::DEC: return "--";
        case TokenType::MUL: return "*";
        case TokenType::LNOT: return "!";
        default: return "";
    }
}

}  // namespace

// Resolves the operand in a copy of the scope, then hands its type and the caller's own scope to
// `resolve_unary_operator`. That order matters, because the later checks read types and resolved
// calls already stored on the operand's nodes.
ZelType* Resolver::case_unary_op_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::UnaryOpExpr* unary = node->data.unary_op_expr;
    const TokenType op = unary->op_type;
    ZelType* type = nullptr;
    {
        // `&mut x` writes x: the operand is resolved as written. Only this
        // operand's scope is marked, never the scope the expression was
        // given, which a block shares with its later statements.
        ResolveScope operand_scope = scope;
        // For `&mut *r` the inner dereference sees `is_lhs` set, so with `r` a plain `&` reference
        // it is reported as a write through an immutable reference.
        if (op == TokenType::MUTREF) operand_scope.is_lhs = true;
        // The type expected of the whole expression is not passed down for the signs and `~`, so
        // the operand is typed without that hint.
        if (op == TokenType::ADD || op == TokenType::SUB || op == TokenType::NOT) operand_scope.value_type = nullptr;
        type = resolve(unary->op1, operand_scope, 0);
    }
    if (!type) return nullptr;
    ensure_temp_owner(unary->op1, type, scope, false);
    return resolve_unary_operator(node, scope, type);
}

// Expects an operand that is already resolved, with its non-null type in `type`. Moves,
// references, dereferences and `!` finish inside the switch; the other operators break out of it
// to the shared number checks below.
[[gnu::noinline]] ZelType* Resolver::resolve_unary_operator(ast::Node* node, ResolveScope& scope, ZelType* type) {
    ast::UnaryOpExpr* unary = node->data.unary_op_expr;
    ast::Node* operand = unary->op1;
    const TokenType op = unary->op_type;
    ast::FnDef* fn = scope.parent_fn_def();
    const bool systems = m_module && m_module->kind == ast::ModuleKind::ZS;

    switch (op) {
        case TokenType::KW_MOVE:
        case TokenType::MOVEREF: {
            // What failed (a member still to be typed, `move queue.`) was
            // reported there: a move of it says nothing more.
            if (type->kind == TypeKind::Unknown) return type;
            // The report does not end the case: the expression still gets its type, so the code
            // around it can be checked.
            if (!is_addressable(operand)) report_plain(node, errors::UNADDRESSABLE);
            // A move out of what a reference points to is refused: it moves
            // nothing, so the variable behind the reference stays usable.
            const bool refused = move_is_refused(operand);
            if (refused) report_plain(node, errors::MOVE_OUT_OF_NONOWNING);
            // A refused move leaves `root` null, which skips the alias check, the used-after check
            // and the sink edge together.
            if (ast::Node* root = refused ? nullptr : find_operand_root(operand)) {
                if (root->type == ast::NodeType::VarDecl && root->data.var_decl->narrowed_from) {
                    report_named(node, errors::MOVE_FROM_ALIAS, root->name);
                }
                // This lookup has to run before the edge below is added, or the move could find
                // its own sink and report itself. Modules of other kinds still record the edge but
                // do not get this report.
                if (fn && systems && fn->sink_target(root)) {
                    error(node, errors::USED_AFTER, root->name, "move");
                }
                // `&move` shares the checks above but adds no sink edge here; `move` alone records
                // a definite one.
                if (fn && op == TokenType::KW_MOVE) fn->add_sink_edge(root, node, ast::SinkKind::Definite);
            }
            if (op == TokenType::MOVEREF) return get_pointer_type(type, TypeKind::MoveRef);
            // `case_var_decl` reads this flag: with `var b = move a` it skips the cannot-copy
            // report that a non-copyable `a` could otherwise get.
            node->analysis.moved = true;
            return type;
        }
        case TokenType::AND:
        case TokenType::MUTREF: {
            if (!is_addressable(operand)) report_plain(node, errors::UNADDRESSABLE);
            if (ast::Node* root = find_operand_root(operand)) {
                // The edge ties the place that receives the reference to the variable it borrows
                // from. For `var r = &x`, `case_var_decl` has set the outlet to the declaration of
                // `r`, so the edge runs from `r` to `x`. An outlet that is an expression is
                // reduced to its root declaration where one is found. Unsafe blocks record no
                // edge.
                if (scope.move_outlet && fn && !scope.is_unsafe_block) {
                    ast::Node* outlet = scope.move_outlet->type == ast::NodeType::VarDecl
                                            ? scope.move_outlet
                                            : find_root_decl(scope.move_outlet);
                    fn->add_ref_edge(outlet ? outlet : scope.move_outlet, root, -1);
                }
                if (scope.is_escaping) root->analysis.escaped = root->can_escape();
            }
            return get_pointer_type(type->eval(), op == TokenType::AND ? TypeKind::Reference : TypeKind::MutRef);
        }
        case TokenType::MUL:
            return resolve_deref_or_unwrap(node, scope, type);
        case TokenType::LNOT:
            if (unary->is_suffix) return resolve_deref_or_unwrap(node, scope, type);
            // The result is bool whether or not the operand passes this check, so a bad operand
            // does not spoil the type of the expression around it.
            check_assignment(operand, type, m_ctx->system_types.bool_, &scope, false);
            return m_ctx->system_types.bool_;
        case TokenType::SUB:
        case TokenType::NOT:
            // A struct without a matching operator method falls through to the number check below
            // and is reported there. `+`, `++` and `--` look for no method, so a struct operand
            // goes straight to that report.
            if (type->kind == TypeKind::Struct) {
                const IntrinsicSymbol symbol = op == TokenType::SUB ? IntrinsicSymbol::Neg : IntrinsicSymbol::BitNot;
                if (auto call = try_resolve_operator_method(symbol, type, nullptr, operand, nullptr, node, scope)) {
                    unary->resolved_call = call->call_node;
                    return call->return_type;
                }
            }
            break;
        case TokenType::ADD:
        case TokenType::INC:
        case TokenType::DEC:
            break;
        default:
            // The parser makes unary nodes of the operators above only.
            return nullptr;
    }

    // An unknown operand is passed on silently, so that one fault does not produce a second
    // report.
    if (type->kind == TypeKind::Unknown) return type;
    // Only `++` and `--` are let through for raw pointers, and only in an unsafe block. A sign or
    // `~` on a pointer goes on to the number check and is refused as an invalid operator.
    if (type->kind == TypeKind::Pointer && (op == TokenType::INC || op == TokenType::DEC)) {
        if (scope.is_unsafe_block) return type;
        report_plain(node, errors::POINTER_ARITHMETIC_UNSAFE);
        return create_type(TypeKind::Unknown);
    }
    // `~` is stricter than the rest: `-x` is accepted for a float `x`, while `~x` is reported.
    const bool applies = op == TokenType::NOT ? type->is_int() : is_number(type);
    if (applies) return type;
    report_invalid_operator(operand, unary_spelling(op), type);
    return create_type(TypeKind::Unknown);
}

// Tries the built-in meaning first, then the operator methods, and reports an invalid operator
// when neither applies. `is_lhs` in the scope tells whether the result is written to, which
// decides both the immutable-reference check and the choice of method.
[[gnu::noinline]] ZelType* Resolver::resolve_deref_or_unwrap(ast::Node* node, ResolveScope& scope, ZelType* type) {
    ast::UnaryOpExpr* unary = node->data.unary_op_expr;
    ast::Node* operand = unary->op1;
    const bool written = scope.is_lhs;
    const bool deref = unary->op_type == TokenType::MUL;
    if (type->kind == TypeKind::Unknown) return type;

    if (deref) {
        ZelType* elem = type->is_pointer_like() ? type->data.pointer->elem : nullptr;
        // A pointer to void has no value to give, so it skips the built-in path and can only
        // succeed through an operator method.
        if (elem && elem->kind != TypeKind::Void) {
            if (type->kind == TypeKind::Pointer && !scope.is_unsafe_block && m_module &&
                m_module->kind == ast::ModuleKind::ZS) {
                report_plain(node, errors::RAW_DEREF_UNSAFE);
                return create_type(TypeKind::Unknown);
            }
            if (written && type->kind == TypeKind::Reference) {
                report_types(operand, errors::IMMUTABLE_REFERENCE, type);
                return create_type(TypeKind::Unknown);
            }
            // `sizeof` is exempt from this refusal, here and for the operator-method result below.
            if (m_ctx->revision == Revision::Later && !scope.is_sizeof_operand &&
                ZelTypeStruct::is_interface(elem)) {
                report_types(node, errors::INTERFACE_BY_VALUE, elem, elem);
                return create_type(TypeKind::Unknown);
            }
            return elem;
        }
    } else {
        if (type->kind == TypeKind::Optional && type->data.pointer->elem) return type->data.pointer->elem;
        // The operand may stand for a variable narrowed from an optional:
        // the unwrap is then of that variable, whose type is the element.
        if (scope.block && scope.block->scope) {
            // Only an identifier or a member path can name a narrowed variable. For any other
            // operand, such as a call, the path stays empty and the search is skipped.
            std::string path;
            if (operand->type == ast::NodeType::Identifier) {
                path = operand->name.empty() && operand->data.identifier->kind == ast::IdentifierKind::This
                           ? std::string("this")
                           : operand->name;
            } else if (operand->type == ast::NodeType::DotExpr) {
                path = build_narrowing_path(operand);
            }
            ast::Node* narrowed = path.empty() ? nullptr : scope.block->scope->find_one(path, true);
            if (narrowed && narrowed->type == ast::NodeType::VarDecl && narrowed->data.var_decl->narrowed_from) {
                ZelType* source = node_get_type(narrowed->data.var_decl->narrowed_from);
                if (source && source->kind == TypeKind::Optional) {
                    // The operand is bound to the narrowed variable, and its type is returned as
                    // it is because it is already the element. With an optional int `x` narrowed
                    // to int, `x!` gives int instead of failing the operator lookup below.
                    if (operand->type == ast::NodeType::Identifier) {
                        operand->data.identifier->decl = narrowed;
                    } else {
                        operand->data.dot_expr->narrowed_var = narrowed;
                    }
                    return type;
                }
            }
        }
    }

    const IntrinsicSymbol mut_symbol = deref ? IntrinsicSymbol::DerefMut : IntrinsicSymbol::UnwrapMut;
    const IntrinsicSymbol read_symbol = deref ? IntrinsicSymbol::Deref : IntrinsicSymbol::Unwrap;
    std::optional<OperatorMethodCall> call;
    // A read prefers the reading method and falls back to the mutable one. A write tries the
    // mutable one alone, so a struct with only `Deref` cannot be assigned through `*s`.
    if (!written) call = try_resolve_operator_method(read_symbol, type, nullptr, operand, nullptr, node, scope);
    if (!call) call = try_resolve_operator_method(mut_symbol, type, nullptr, operand, nullptr, node, scope);
    if (call) {
        unary->resolved_call = call->call_node;
        // A method that returns `&T` gives the expression type `T`, just as a built-in dereference
        // would; one that returns a plain `T` gives `T` too.
        ZelType* result = referenced(call->return_type);
        if (deref && m_ctx->revision == Revision::Later && !scope.is_sizeof_operand &&
            call->return_type->is_reference() && ZelTypeStruct::is_interface(result)) {
            report_types(node, errors::INTERFACE_BY_VALUE, result, result);
            return create_type(TypeKind::Unknown);
        }
        return result;
    }
    report_invalid_operator(operand, deref ? "*" : "!", type);
    return create_type(TypeKind::Unknown);
}

// The later revision moves nothing out of a value that is only borrowed.

namespace {

// `&move` references and raw pointers are not counted as borrows, so a built-in dereference of
// either does not by itself refuse a move.
bool is_borrow(const ZelType* type) {
    return type && (type->kind == TypeKind::Reference || type->kind == TypeKind::MutRef);
}

}  // namespace

// Under any other revision nothing is refused, and `resolve_unary_operator` goes on to look for
// the operand's root.
bool Resolver::move_is_refused(ast::Node* operand) const {
    return m_ctx->revision == Revision::Later && find_nonowning_deref(operand);
}

// Walks from the operand inwards to its base and returns the first node that reaches through a
// borrow, or null. It reads stored types, so the operand must be resolved first. For `r.items[0]`
// with `r` a `&` reference and `items` a plain field indexed without a method, the index step
// passes, then the member step finds the borrowed base and returns that node.
ast::Node* Resolver::find_nonowning_deref(ast::Node* node) {
    while (node) {
        switch (node->type) {
            case ast::NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = node->data.unary_op_expr;
                if (unary->op_type != TokenType::MUL || unary->is_suffix) return nullptr;
                // An overloaded dereference counts as non-owning whatever its method returns.
                if (unary->resolved_call) return node;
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
                // Indexing through an operator method is treated the same way, before the base is
                // looked at.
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

}  // namespace zk
