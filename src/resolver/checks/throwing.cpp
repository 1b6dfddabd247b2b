// Errors and async: `throw`, `try` with or without `catch`, and `await`.
//
// A thrown value is a reference to a struct that implements the runtime's
// `Error` interface. `try` on a call or a block either hands a failure to
// its catch block, whose variable sees the error as `&T`, or makes the
// expression a `Result<T, Shared<Error>>`. A try block that awaits without a
// catch runs as an async lambda awaited in place, so that the failure is
// caught where the awaiting resumes. `await` takes a `Promise<T>` inside an
// async function and gives the `T`.

#include <memory>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/async_children.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

bool is_unknown(const ZelType* type) { return !type || type->kind == TypeKind::Unknown; }

// The struct a type names, instances of generic structs included; null for
// anything else.
ZelType* named_struct(Resolver& resolver, ZelType* type, ast::Node* origin) {
    if (!type) return nullptr;
    if (type->kind == TypeKind::Subtype) type = resolver.resolve_subtype(type, origin);
    return type && type->kind == TypeKind::Struct ? type : nullptr;
}

// Whether a struct type may be thrown or caught: it implements `Error` (or
// is the interface itself, as a `&Error` passed on is).
bool implements_error(ResolveContext* ctx, ZelType* struct_type) {
    ZelType* error_type = ctx->rt_error_type;
    if (!error_type || struct_type == error_type) return true;
    // An implemented interface that failed (reported there) may be it.
    const ZelTypeStruct* record = struct_type->data.struct_;
    return record->lost_base || record->interface_table.has_key(error_type);
}

}  // namespace

ZelType* Resolver::case_throw_stmt(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::Node* expr = node->data.throw_stmt->expr;
    ZelType* type = resolve(expr, scope, 0);
    if (!is_unknown(type)) {
        if (!type->is_reference()) {
            error(expr, errors::THROW_NOT_REFERENCE);
        } else if (ZelType* elem = type->data.pointer->elem; !is_unknown(elem)) {
            ZelType* struct_type = named_struct(*this, elem, expr);
            if (!struct_type) {
                error(expr, errors::THROW_NOT_ERROR, format_type_display(type));
            } else if (!implements_error(m_ctx, struct_type)) {
                error(expr, errors::THROW_NOT_ERROR, format_type_display(struct_type));
            }
        }
    }
    if (ast::FnDef* fn = scope.parent_fn_def()) fn->has_try = true;
    return nullptr;
}

ZelType* Resolver::resolve_catch_type(ast::Node* try_node, ResolveScope& scope) {
    ast::Node* catch_expr = try_node->data.try_expr->catch_expr;
    if (!catch_expr) return nullptr;
    ZelType* type = to_value_type(resolve(catch_expr, scope, 0));
    // A name that gives no type was reported by its own check.
    if (is_unknown(type)) return type;
    ZelType* struct_type = named_struct(*this, type, catch_expr);
    if (!struct_type) {
        error_with_notes(catch_expr, {}, errors::CATCH_NOT_ERROR, format_type_display(type));
        return nullptr;
    }
    if (!implements_error(m_ctx, struct_type)) {
        error_with_notes(catch_expr, {}, errors::CATCH_NOT_ERROR, format_type_display(type));
    }
    return type;
}

void Resolver::wrap_awaiting_try_block(ast::Node* try_node, ZelType* block_type, ResolveScope& scope,
                                       bool had_try) {
    ast::Node* block = try_node->data.try_expr->expr;
    ZelType* promise_type = get_promise_type(block_type);
    if (!promise_type) return;  // a runtime without Promise has nothing to await

    ast::DeclSpec* spec = m_ctx->allocator->create_decl_spec();
    spec->flags = ast::DECL_ASYNC;

    ast::Node* lambda = create_node(ast::NodeType::FnDef);
    ast::Node* proto = create_node(ast::NodeType::FnProto);
    for (ast::Node* made : {lambda, proto}) {
        made->token = block->token;
        made->module = try_node->module;
        made->parent_fn = scope.parent_fn_node;
    }
    ast::FnDef* def = lambda->data.fn_def;
    def->fn_proto = proto;
    def->body = block;
    def->fn_kind = ast::FnKind::Lambda;
    def->is_generated = true;
    def->decl_spec = spec;
    def->has_try = had_try;
    lambda->name =
        fmt::format("{}__try_lambda_{}", scope.parent_fn_node ? scope.parent_fn_node->name : std::string(),
                    try_node->id);
    proto->data.fn_proto->fn_def_node = lambda;

    ZelType* fn_type = create_type(TypeKind::Fn);
    fn_type->data.fn->return_type = promise_type;
    lambda->resolved_type = fn_type;
    proto->resolved_type = fn_type;

    ast::Node* call = create_node(ast::NodeType::FnCallExpr);
    ast::Node* await = create_node(ast::NodeType::AwaitExpr);
    for (ast::Node* made : {call, await}) {
        made->token = block->token;
        made->module = try_node->module;
        made->parent_fn = scope.parent_fn_node;
    }
    call->data.fn_call_expr->fn_ref_expr = lambda;
    call->resolved_type = promise_type;
    await->data.await_expr->expr = call;
    await->resolved_type = block_type;
    try_node->data.try_expr->resolved_expr = await;
}

ZelType* Resolver::case_try_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::TryExpr* data = node->data.try_expr;
    ZelType* expr_type = resolve(data->expr, scope, 0);
    const bool is_try_await = contains_await(data->expr);
    ast::FnDef* fn = scope.parent_fn_def();

    if (is_try_await && !data->catch_block && data->expr && data->expr->type == ast::NodeType::Block) {
        // The block keeps the checking it had in this function's scope; only
        // the nodes that run it as a lambda are made here.
        if (!expr_type || expr_type->kind == TypeKind::Void) expr_type = m_ctx->system_types.unit;
        wrap_awaiting_try_block(node, expr_type, scope, fn && fn->has_try);
    }
    if (!is_try_await && data->expr && data->expr->type != ast::NodeType::FnCallExpr &&
        data->expr->type != ast::NodeType::Block) {
        error(data->expr, errors::TRY_NOT_CALL);
    }
    if (fn) fn->has_try = true;

    if (ast::Node* catch_block = data->catch_block) {
        ZelType* catch_type = data->catch_expr ? resolve_catch_type(node, scope) : m_ctx->rt_error_type;
        if (ast::Node* var = data->catch_err_var) {
            ast::VarDecl* decl = var->data.var_decl;
            // Without a catch type the error was reported at the type; the
            // variable fits everything so that its uses add nothing.
            var->resolved_type =
                catch_type ? get_pointer_type(catch_type, TypeKind::Reference) : create_type(TypeKind::Unknown);
            var->parent_fn = scope.parent_fn_node;
            decl->is_generated = true;
            decl->initialized_at = node;
            if (fn) var->decl_order = fn->next_decl_order++;
            if (catch_block->type == ast::NodeType::Block) {
                ast::Block* block = catch_block->data.block;
                block->implicit_vars.add(var);
                if (block->scope && !var->name.empty()) block->scope->put(var->name, var);
            }
        }
        // The catch block runs on one path only: its flow joins the flow
        // after the tried expression, unless it cannot fall through.
        ast::FlowMark mark;
        if (fn) mark = fn->flow.open_branch();
        resolve(catch_block, scope, 0);
        if (fn) {
            if (always_terminates(catch_block)) {
                fn->flow.drop_exit_path(mark);
            } else {
                ast::FlowDelta catch_delta = fn->flow.rewind(mark);
                fn->flow.join({&catch_delta, nullptr});
            }
            fn->flow.close_branch(mark);
        }
        return expr_type;
    }

    if (data->catch_expr) resolve_catch_type(node, scope);
    if (!expr_type || expr_type->kind == TypeKind::Unknown) return expr_type;
    ZelType* shared_error = m_ctx->rt_error_type ? get_shared_type(m_ctx->rt_error_type) : nullptr;
    ZelType* result = shared_error ? get_result_type(expr_type, shared_error) : nullptr;
    // A runtime without Result or Error gives nothing to check against.
    return result ? result : create_type(TypeKind::Unknown);
}

ZelType* Resolver::case_await_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ZelType* type = resolve(node->data.await_expr->expr, scope, 0);
    const ast::FnDef* fn = scope.parent_fn_def();
    if (!fn || !fn->is_async()) error(node, errors::AWAIT_OUTSIDE_ASYNC);
    if (is_promise_type(type)) {
        ZelType* value = get_promise_value_type(type);
        return value ? value : create_type(TypeKind::Unknown);
    }
    // An operand without a type has had its fault reported.
    if (is_unknown(type)) return create_type(TypeKind::Unknown);
    error(node, errors::AWAIT_NOT_PROMISE, format_type_display(type));
    return m_ctx->system_types.void_;
}

// ---- Where a function may suspend ----------------------------------------------

bool Resolver::contains_await(ast::Node* node) {
    if (!node) return false;
    if (node->type == ast::NodeType::AwaitExpr) return true;
    return visit_async_children(node, false, [this](ast::Node* child) { return contains_await(child); });
}

ast::Node* Resolver::find_await_expr(ast::Node* node) {
    if (!node) return nullptr;
    if (node->type == ast::NodeType::AwaitExpr) return node;
    ast::Node* found = nullptr;
    visit_async_children(node, false, [&](ast::Node* child) {
        found = find_await_expr(child);
        return found != nullptr;
    });
    return found;
}

AwaitSite Resolver::find_await_site(ast::Node* node) {
    if (!node) return {};
    if (node->type == ast::NodeType::AwaitExpr) return {node, node};
    if (node->type == ast::NodeType::TryExpr) {
        const ast::TryExpr* data = node->data.try_expr;
        AwaitSite site = find_await_site(data->resolved_expr ? data->resolved_expr : data->expr);
        if (site.await_expr && site.resume_expr) {
            // The innermost try around the await is where evaluation resumes.
            if (site.resume_expr->type != ast::NodeType::TryExpr) site.resume_expr = node;
            return site;
        }
    }
    AwaitSite found;
    visit_async_children(node, false, [&](ast::Node* child) {
        found = find_await_site(child);
        return found.await_expr != nullptr;
    });
    return found;
}

}  // namespace zk
