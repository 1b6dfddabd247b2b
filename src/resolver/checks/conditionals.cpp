// `if` expressions: plain, chained with `else if`, ternary, and `if let` /
// `if var` over an optional or an enum variant. The condition must be a
// bool (an optional tests for non-null); the places it proves non-null are
// narrowed in the then-block, and after the if when the then-block cannot
// fall through and there is no else part. Each branch's changes to the
// function's flow are taken back out before the next branch and joined
// after the if, so a move made on one path only is a "maybe" move
// afterwards.
//
// Else-if chains recurse through `case_if_expr` once per link, as deep as
// the parser allows: the kept branch changes live on the heap and the work with
// larger locals (narrowing, bindings, the result type) is in helpers kept
// out of line.

#include <memory>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

// The join after an if without an else part: the then-block's flow joined
// with the path that skips it.
[[gnu::noinline]] void join_if_then(ast::FlowState& flow, ast::FlowMark mark, bool then_terminates) {
    if (then_terminates) {
        flow.drop_exit_path(mark);
    } else {
        ast::FlowDelta then_delta = flow.rewind(mark);
        flow.join({&then_delta, nullptr});
    }
    flow.close_branch(mark);
}

// The join after an if with an else part, with the flow as the else part
// left it. A branch that cannot fall through leaves nothing to join.
[[gnu::noinline]] void join_if_else(ast::FlowState& flow, ast::FlowMark mark, const ast::FlowDelta& then_delta,
                                    bool then_terminates, bool else_terminates) {
    if (then_terminates) {
        // The flow stays as the else part left it.
    } else if (else_terminates) {
        flow.drop_exit_path(mark);
        flow.join({&then_delta});
    } else {
        ast::FlowDelta else_delta = flow.rewind(mark);
        flow.join({&else_delta, &then_delta});
    }
    flow.close_branch(mark);
}

// What an if-let binds from: the condition itself, or the name of the
// temporary that owns its value when the condition is not a place.
[[gnu::noinline]] ast::Node* make_narrow_source(Resolver& resolver, ast::Node* if_node, ZelType* cond_type,
                                                 ResolveScope& scope) {
    ast::Node* condition = if_node->data.if_expr->condition;
    ast::Node* temp = resolver.ensure_temp_owner(condition, cond_type, scope, true);
    if (!temp) return condition;
    ast::Node* ident = resolver.create_node(ast::NodeType::Identifier);
    ident->token = temp->token;
    ident->name = temp->name;
    ident->module = if_node->module;
    ident->parent_fn = scope.parent_fn_node;
    ident->data.identifier->decl = temp;
    ident->resolved_type = cond_type;
    return ident;
}

// Declares a synthetic variable of a branch block: kept by the block and
// visible by name to the code inside it.
void add_to_block(ast::Node* block_node, ast::Node* var) {
    if (!block_node || block_node->type != ast::NodeType::Block || !var) return;
    ast::Block* block = block_node->data.block;
    block->implicit_vars.add(var);
    if (block->scope) block->scope->put(var->name, var);
}

// The node whose value a branch gives: the trailing expression of a block,
// else the branch itself.
ast::Node* branch_value_node(ast::Node* branch) {
    if (branch->type == ast::NodeType::Block && branch->data.block->return_expr) return branch->data.block->return_expr;
    return branch;
}

bool is_value_type(const ZelType* type) { return type && type->kind != TypeKind::Void; }

// A branch block whose trailing expression got no type (its fault is
// reported already) has no value type either, rather than none at all.
ZelType* branch_type(ast::Node* branch, ZelType* type) {
    if (!type || type->kind != TypeKind::Void || !branch || branch->type != ast::NodeType::Block) return type;
    const ast::Block* block = branch->data.block;
    if (block->return_expr || block->statements.empty()) return type;
    return Resolver::node_get_type(block->statements.last()) ? type : nullptr;
}

bool is_known(const ZelType* type) { return type && type->kind != TypeKind::Unknown; }

// The then-block of an if statement shares its scope with the if, and the
// else part's scope is nested in it: once the then-block is checked, the
// names narrowed for it stand again for what they named before.
[[gnu::noinline]] void hide_then_narrowing(ast::Node* if_node) {
    ast::Node* then_block = if_node->data.if_expr->then_block;
    if (!then_block || then_block->type != ast::NodeType::Block) return;
    Scope* scope = then_block->data.block->scope;
    if (!scope || scope->owner != if_node) return;
    for (ast::Node* var : then_block->data.block->implicit_vars) {
        if (var->type != ast::NodeType::VarDecl || !var->data.var_decl->narrowed_from) continue;
        if (scope->find_one(var->name, false) != var) continue;
        scope->put(var->name, scope->parent ? scope->parent->find_one(var->name, true) : nullptr);
    }
}

}  // namespace

ZelType* Resolver::case_if_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::IfExpr* data = node->data.if_expr;
    if (scope.move_outlet) {
        // The if's value is moved into the outlet.
        node->resolved_outlet = scope.move_outlet;
        node->analysis.moved = true;
    }

    resolve_if_condition(node, scope);

    ast::FnDef* fn = scope.parent_fn_def();
    // The flow before the branches is marked; each branch's changes are
    // taken back out of the flow and joined entry by entry afterwards.
    ast::FlowMark mark;
    if (fn) mark = fn->flow.open_branch();

    ZelType* then_type = nullptr;
    if (data->binding_still_to_type) {
        ResolveScope then_scope = scope.set_binding_to_come(true);
        then_type = resolve(data->then_block, then_scope, 0);
    } else {
        then_type = resolve(data->then_block, scope, 0);
    }
    const bool then_terminates = always_terminates(data->then_block);

    if (!data->else_node) {
        if (fn) join_if_then(fn->flow, mark, then_terminates);
        if (then_terminates) narrow_after_guard(node, scope);
        return nullptr;
    }

    if (!data->binding_decl) hide_then_narrowing(node);
    // The else part starts from the flow before the branches again; a
    // then-block that cannot fall through has nothing to join.
    std::unique_ptr<ast::FlowDelta> then_delta;
    if (fn && then_terminates) {
        fn->flow.drop_exit_path(mark);
        then_delta = std::make_unique<ast::FlowDelta>();
    } else if (fn) {
        then_delta = std::make_unique<ast::FlowDelta>(fn->flow.rewind(mark));
    }
    ZelType* else_type = resolve(data->else_node, scope, 0);
    if (fn) join_if_else(fn->flow, mark, *then_delta, then_terminates, always_terminates(data->else_node));
    return if_result_type(node, then_type, else_type, scope);
}

[[gnu::noinline]] void Resolver::resolve_if_condition(ast::Node* node, ResolveScope& scope) {
    ast::IfExpr* data = node->data.if_expr;
    // The condition is tested, not moved into the outlet, and expects a bool.
    ResolveScope cond_scope = scope.set_value_type(nullptr).set_move_outlet(nullptr);
    ZelType* cond_type = resolve(data->condition, cond_scope, 0);
    bind_if_condition(node, cond_type, cond_scope);
    // An optional condition tests for non-null.
    if (!data->binding_clause) check_assignment(data->condition, cond_type, m_ctx->system_types.bool_, &scope, false);
}

[[gnu::noinline]] void Resolver::bind_if_condition(ast::Node* node, ZelType* cond_type, ResolveScope& scope) {
    ast::IfExpr* data = node->data.if_expr;
    if (data->binding_clause) {
        bind_if_let_variant(node, cond_type, scope);
        return;
    }
    if (data->binding_decl) {
        bind_if_let_optional(node, cond_type, scope);
        return;
    }
    ensure_temp_owner(data->condition, cond_type, scope, false);
    array<ast::Node*> places;
    collect_narrowables(data->condition, true, places);
    for (ast::Node* place : places) add_to_block(data->then_block, create_narrowed_var(place, node, scope, nullptr));
}

[[gnu::noinline]] void Resolver::bind_if_let_optional(ast::Node* node, ZelType* cond_type, ResolveScope& scope) {
    ast::IfExpr* data = node->data.if_expr;
    if (!cond_type || cond_type->kind != TypeKind::Optional) {
        // A condition without a type has had its fault reported.
        if (is_known(cond_type)) error(data->condition, errors::IF_LET_NOT_OPTIONAL, format_type_display(cond_type));
        // The name still stands in the then-block: it fits everything, so
        // that its uses add nothing to the one fault.
        ast::Node* pattern = data->binding_decl;
        if (pattern->type == ast::NodeType::VarDecl && !pattern->resolved_type) {
            pattern->resolved_type = create_type(TypeKind::Unknown);
            if (!pattern->data.var_decl->initialized_at) pattern->data.var_decl->initialized_at = node;
        }
        // So do the names of a destructuring pattern, read from a value of
        // no known type.
        if (pattern->type == ast::NodeType::DestructureDecl && !pattern->data.destructure_decl->resolved_expr) {
            ast::Node* unknown = create_node(ast::NodeType::Error);
            unknown->token = data->condition ? data->condition->token : node->token;
            unknown->module = node->module;
            unknown->parent_fn = scope.parent_fn_node;
            unknown->resolved_type = create_type(TypeKind::Unknown);
            pattern->data.destructure_decl->resolved_expr = unknown;
            resolve_if_let_pattern(node, scope);
        }
        return;
    }
    ZelType* elem = cond_type->data.pointer->elem;
    ast::Node* source = make_narrow_source(*this, node, cond_type, scope);
    ast::Node* pattern = data->binding_decl;

    if (pattern->type == ast::NodeType::DestructureDecl) {
        ast::Node* unwrap = create_node(ast::NodeType::UnaryOpExpr);
        ast::UnaryOpExpr* op = unwrap->data.unary_op_expr;
        op->op_type = TokenType::LNOT;
        op->is_suffix = true;
        op->op1 = source;
        unwrap->token = source->token;
        unwrap->module = node->module;
        unwrap->parent_fn = scope.parent_fn_node;
        unwrap->resolved_type = elem;
        pattern->data.destructure_decl->resolved_expr = unwrap;
        resolve_if_let_pattern(node, scope);
        return;
    }
    if (pattern->type != ast::NodeType::VarDecl) return;

    ast::Node* binding = create_narrowed_var(source, node, scope, elem);
    if (!binding) return;
    const ast::VarDecl* written = pattern->data.var_decl;
    binding->name = pattern->name;
    binding->token = pattern->token;
    binding->module = pattern->module;
    binding->parent_fn = scope.parent_fn_node;
    binding->data.var_decl->identifier = written->identifier;
    binding->data.var_decl->kind = written->kind;
    if (written->identifier) written->identifier->node = binding;
    add_to_block(data->then_block, binding);
}

[[gnu::noinline]] void Resolver::bind_if_let_variant(ast::Node* node, ZelType* cond_type, ResolveScope& scope) {
    ast::IfExpr* data = node->data.if_expr;
    ZelType* subject_enum = cond_type ? get_enum_type(cond_type) : nullptr;
    if (!subject_enum || subject_enum->kind != TypeKind::Enum) {
        if (is_known(cond_type) && !holds_unknown(cond_type)) {
            error(data->condition, errors::IF_LET_NOT_ENUM, format_type_display(cond_type));
        }
        resolve_if_let_pattern(node, scope);
        return;
    }
    ZelType* clause_type = nullptr;
    {
        ResolveScope clause_scope = scope.set_value_type(cond_type);
        clause_type = resolve(data->binding_clause, clause_scope, 0);
    }
    if (!clause_type || clause_type->kind != TypeKind::EnumValue) {
        // A clause that failed (`Stat.Open`) was reported where it failed.
        if (is_known(clause_type)) error(data->binding_clause, errors::IF_LET_NOT_VARIANT);
        resolve_if_let_pattern(node, scope);
        return;
    }
    if (get_enum_root(clause_type) != get_enum_root(cond_type)) {
        error(data->binding_clause, errors::IF_LET_FOREIGN_VARIANT, format_type_display(clause_type),
              format_type_display(cond_type));
        resolve_if_let_pattern(node, scope);
        return;
    }
    ast::Node* pattern = data->binding_decl;
    if (!pattern || pattern->type != ast::NodeType::DestructureDecl) {
        error(pattern ? pattern : node, errors::IF_LET_NEEDS_DESTRUCTURE);
        return;
    }

    ast::Node* source = make_narrow_source(*this, node, cond_type, scope);
    ast::Node* binding = create_narrowed_var(source, node, scope, clause_type);
    if (!binding) return;
    if (binding->name.empty()) binding->name = "__if_let_variant";
    add_to_block(data->then_block, binding);

    ast::Node* variant = create_node(ast::NodeType::Identifier);
    variant->token = source->token;
    variant->module = source->module;
    variant->parent_fn = scope.parent_fn_node;
    variant->name = binding->name;
    variant->data.identifier->decl = binding;
    variant->data.identifier->kind = ast::IdentifierKind::Value;
    variant->resolved_type = clause_type;
    pattern->data.destructure_decl->resolved_expr = variant;
    resolve_if_let_pattern(node, scope);
}

void Resolver::resolve_if_let_pattern(ast::Node* node, ResolveScope& scope) {
    ast::IfExpr* data = node->data.if_expr;
    ast::Node* then_block = data->then_block;
    if (!then_block || then_block->type != ast::NodeType::Block) return;
    ResolveScope pattern_scope = scope.set_block(then_block->data.block);
    resolve(data->binding_decl, pattern_scope, 0);
    then_block->data.block->implicit_vars.add(data->binding_decl);
}

[[gnu::noinline]] void Resolver::narrow_after_guard(ast::Node* node, ResolveScope& scope) {
    ast::IfExpr* data = node->data.if_expr;
    if (!scope.block || !scope.block->scope || data->binding_decl) return;
    // Only an if that is a statement of the block guards the code after it:
    // the last link of an else-if chain without else is reached only when
    // every earlier condition was false, which proves nothing after the chain.
    const array<ast::Node*>& statements = scope.block->statements;
    if (node->index < 0 || static_cast<size_t>(node->index) >= statements.size() || statements[node->index] != node) {
        return;
    }
    array<ast::Node*> places;
    collect_narrowables(data->condition, false, places);
    for (ast::Node* place : places) {
        ast::Node* var = create_narrowed_var(place, node, scope, nullptr);
        if (!var) continue;
        scope.block->scope->put(var->name, var);
        data->post_narrow_vars.add(var);
    }
}

[[gnu::noinline]] ZelType* Resolver::if_result_type(ast::Node* node, ZelType* then_type, ZelType* else_type, ResolveScope& scope) {
    then_type = branch_type(node->data.if_expr->then_block, then_type);
    else_type = branch_type(node->data.if_expr->else_node, else_type);
    if (!then_type || !else_type) return nullptr;
    const bool then_value = is_value_type(then_type);
    const bool else_value = is_value_type(else_type);
    if (then_value != else_value) {
        error(node, errors::IF_BRANCH_VALUES, format_type_display(then_type), format_type_display(else_type));
        return m_ctx->system_types.void_;
    }
    if (!then_value) return m_ctx->system_types.void_;
    ast::IfExpr* data = node->data.if_expr;
    ZelType* result = resolve_common_value_type(then_type, else_type, scope.value_type);
    check_assignment(branch_value_node(data->then_block), then_type, result, &scope, false);
    check_assignment(branch_value_node(data->else_node), else_type, result, &scope, false);
    return result;
}

bool Resolver::always_terminates(ast::Node* node) {
    while (node) {
        switch (node->type) {
            case ast::NodeType::Block: {
                const ast::Block* block = node->data.block;
                if (block->statements.empty()) return false;
                node = block->statements.last();
                continue;
            }
            case ast::NodeType::ReturnStmt:
            case ast::NodeType::BranchStmt:
            case ast::NodeType::ThrowStmt:
                return true;
            case ast::NodeType::IfExpr: {
                const ast::IfExpr* data = node->data.if_expr;
                if (!data->else_node || !always_terminates(data->then_block)) return false;
                node = data->else_node;
                continue;
            }
            case ast::NodeType::FnCallExpr: {
                const ZelType* type = node_get_type(node);
                return type && type->kind == TypeKind::Never;
            }
            case ast::NodeType::WhileStmt:
            case ast::NodeType::ForStmt:
                return loop_never_ends(node);
            default:
                return false;
        }
    }
    return false;
}

}  // namespace zk
