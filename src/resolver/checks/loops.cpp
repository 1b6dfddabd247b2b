// Loops: `while`, the three-clause `for`, `for x in ...` over ranges,
// fixed arrays, spans and the runtime's iteration traits, the variables a
// for-in loop binds, and `break` / `continue`.
//
// The body is checked once, but the flow it leaves is the flow it starts
// from on the next round: a value moved in the body and used again before
// (or by) that move is reported as used after move at its first use in the
// loop. The flows that reach the back edge are the body's fall-through and
// every `continue`; after the loop the flow is the join of the flow before
// it (no round ran), the flow at the back edge and every `break`, so what a
// round moved is a "maybe" move below the loop.
//
// Loops nest as deep as the parser allows: the loop's records and the flows
// it keeps live on the heap, and the case functions keep small frames.

#include <memory>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "util/pointer_map.h"

namespace zk {

struct Resolver::LoopFrame {
    ast::Node* loop = nullptr;
    ast::Node* fn_node = nullptr;
    // Declarations numbered from here on are made inside the loop.
    int32_t first_decl_order = 0;
    // Where this loop's uses start in `m_loop_uses`.
    size_t first_use = 0;
    // The function's flow (null outside a function) and where it stood
    // before the loop: the flows below are kept as changes since then.
    ast::FlowState* flow = nullptr;
    ast::FlowMark mark;
    array<ast::FlowDelta> breaks;
    array<ast::FlowDelta> continues;
    bool left_by_break = false;
};

namespace {

// A loop without a condition, or whose condition is the literal `true`.
bool has_no_exit_test(const ast::Node* loop) {
    const ast::Node* condition = nullptr;
    if (loop->type == ast::NodeType::WhileStmt) {
        condition = loop->data.while_stmt->condition;
    } else if (loop->type == ast::NodeType::ForStmt) {
        const ast::ForStmt* data = loop->data.for_stmt;
        if (data->kind != ast::ForLoopKind::Empty && data->kind != ast::ForLoopKind::Ternary) return false;
        condition = data->condition;
    } else {
        return false;
    }
    if (!condition) return true;
    return condition->type == ast::NodeType::LiteralExpr && condition->token &&
           condition->token->type == TokenType::BOOL && condition->token->val.b;
}

bool is_known(const ZelType* type) { return type && type->kind != TypeKind::Unknown; }

bool is_systems_module(const ast::Module* module) { return module && module->kind == ast::ModuleKind::ZS; }

// The return type of a struct member that is a method, or null.
ZelType* method_return_type(const ZelStructMember* member) {
    if (!member || !member->resolved_type || member->resolved_type->kind != TypeKind::Fn) return nullptr;
    return member->resolved_type->data.fn->return_type;
}

// The element a method's result gives the loop variable: the referenced
// value of a reference, the value of an optional. A result without an
// element (a user method of another shape) gives nothing.
ZelType* element_of(const ZelType* type) {
    if (!type) return nullptr;
    switch (type->kind) {
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Pointer:
        case TypeKind::Optional:
        case TypeKind::Span:
        case TypeKind::Array:
        case TypeKind::FixedArray:
            return type->get_elem();
        default:
            return nullptr;
    }
}

// A loop's condition: a `bool` that expects no type and is moved nowhere.
[[gnu::noinline]] void check_loop_condition(Resolver& resolver, ast::Node* condition, ResolveScope& scope) {
    ResolveScope cond_scope = scope.set_value_type(nullptr).set_move_outlet(nullptr);
    ZelType* cond_type = resolver.resolve(condition, cond_scope, 0);
    resolver.ensure_temp_owner(condition, cond_type, scope, false);
    resolver.check_assignment(condition, cond_type, resolver.context()->system_types.bool_, &scope, false);
}

}  // namespace

// ---- while and for -------------------------------------------------------------

ZelType* Resolver::case_while_stmt(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::WhileStmt* data = node->data.while_stmt;
    std::unique_ptr<LoopFrame> frame = enter_loop(node, scope);
    // The condition is tested again before each round: it is inside the loop.
    if (data->condition) check_loop_condition(*this, data->condition, scope);
    ResolveScope loop_scope = scope.set_parent_loop(node);
    resolve(data->body, loop_scope, 0);
    leave_loop(*frame, data->body, nullptr, scope);
    return nullptr;
}

ZelType* Resolver::case_for_stmt(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::ForStmt* data = node->data.for_stmt;
    // The initialiser and the iterated value are evaluated once, before the
    // first round.
    if (data->init) resolve_for_init(node, scope);
    // Not iterable: the loop's variables have no type to give the body.
    if (data->expr && !resolve_for_in(node, scope)) return nullptr;

    std::unique_ptr<LoopFrame> frame = enter_loop(node, scope);
    if (data->condition) check_loop_condition(*this, data->condition, scope);
    ResolveScope loop_scope = scope.set_parent_loop(node);
    resolve(data->body, loop_scope, 0);
    // The step runs after the body and after every `continue`, so it is
    // checked on the flow that reaches the back edge (see `leave_loop`).
    leave_loop(*frame, data->body, data->post, scope);
    return nullptr;
}

[[gnu::noinline]] void Resolver::resolve_for_init(ast::Node* node, ResolveScope& scope) {
    ast::ForStmt* data = node->data.for_stmt;
    ast::Node* init = data->init;
    // In `for var i = 0; i < n; i++` the variable takes the type of `n`.
    ZelType* hint = nullptr;
    ast::Node* cond = data->condition;
    if (init->type == ast::NodeType::VarDecl && !init->data.var_decl->type && init->data.var_decl->expr && cond &&
        cond->type == ast::NodeType::BinOpExpr) {
        const ast::BinOpExpr* bin = cond->data.bin_op_expr;
        const TokenType op = bin->op_type;
        if ((op == TokenType::LT || op == TokenType::LE || op == TokenType::GT || op == TokenType::GE) && bin->op1 &&
            bin->op1->type == ast::NodeType::Identifier && bin->op1->name == init->name) {
            ResolveScope bound_scope = scope.set_value_type(nullptr);
            hint = resolve(bin->op2, bound_scope, 0);
        }
    }
    ResolveScope init_scope = hint ? scope.set_value_type(hint) : scope;
    ZelType* type = resolve(init, init_scope, 0);
    ensure_temp_owner(init, type, scope, false);
}

[[gnu::noinline]] bool Resolver::resolve_for_in(ast::Node* node, ResolveScope& scope) {
    ast::ForStmt* data = node->data.for_stmt;
    ast::Node* body = data->body;
    ResolveScope bind_scope =
        body && body->type == ast::NodeType::Block ? scope.set_block(body->data.block) : scope;

    if (data->expr->type == ast::NodeType::RangeExpr) {
        const ast::RangeExpr* range = data->expr->data.range_expr;
        ResolveScope bound_scope = scope.set_value_type(nullptr).set_move_outlet(nullptr);
        ZelType* start_type = resolve(range->start, bound_scope, 0);
        ZelType* end_type = nullptr;
        {
            ResolveScope end_scope = scope.set_value_type(start_type).set_move_outlet(nullptr);
            end_type = resolve(range->end, end_scope, 0);
        }
        if (range->end && start_type) check_assignment(range->end, end_type, start_type, &scope, false);
        data->resolved_kind = ast::ForLoopKind::IntRange;
        bind_loop_variables(node, bind_scope, start_type);
        return true;
    }

    ZelType* expr_type = nullptr;
    {
        ResolveScope expr_scope = scope.set_value_type(nullptr).set_move_outlet(nullptr);
        expr_type = resolve(data->expr, expr_scope, 0);
    }
    ensure_temp_owner(data->expr, expr_type, scope, false);
    if (!is_known(expr_type) || holds_unknown(expr_type)) {
        // Its fault has been reported (`&unknown` from a parameter whose
        // type failed too): the variables fit everything.
        bind_loop_variables(node, bind_scope, nullptr);
        return true;
    }

    ZelType* elem = nullptr;
    bool apply_sigil = true;
    if (!for_in_element(node, expr_type, elem, apply_sigil)) return false;
    if (elem && apply_sigil && data->bind_sigil != ast::SigilKind::None) {
        elem = get_pointer_type(elem, data->bind_sigil == ast::SigilKind::MutRef ? TypeKind::MutRef : TypeKind::Reference);
    }
    bind_loop_variables(node, bind_scope, elem);
    return true;
}

[[gnu::noinline]] bool Resolver::for_in_element(ast::Node* node, ZelType* expr_type, ZelType*& elem,
                                                bool& apply_sigil) {
    ast::ForStmt* data = node->data.for_stmt;
    const bool needs_elem = data->bind != nullptr;

    ZelType* value = expr_type->is_reference() && expr_type->kind != TypeKind::Span ? expr_type->data.pointer->elem
                                                                                     : expr_type;
    if (value && value->kind == TypeKind::FixedArray) {
        elem = value->data.fixed_array.elem;
        return true;
    }
    if (expr_type->kind == TypeKind::Span) {
        elem = expr_type->data.span->elem;
        return true;
    }
    if (value && value->kind == TypeKind::Array && !value->is_placeholder) {
        // The runtime walks its arrays by position (IndexMutIterable); its
        // generic implementation is not bound to instances, so the element
        // is taken as that implementation gives it.
        ZelTypeStruct* runtime_array = resolve_struct_type(value);
        if (!runtime_array || !has_iteration_trait(runtime_array, IntrinsicSymbol::IndexMutIterable,
                                                   "std.ops.IndexMutIterable")) {
            elem = value->get_elem();
            return true;
        }
    }

    ZelTypeStruct* record = resolve_struct_type(expr_type);
    if (!record) {
        report_types(node, errors::FOR_EXPR_NOT_ITERABLE, expr_type);
        return false;
    }
    if (has_iteration_trait(record, IntrinsicSymbol::IndexMutIterable, "std.ops.IndexMutIterable")) {
        if (!needs_elem) return true;
        ZelStructMember* index_mut = record->find_member("index_mut");
        if (!index_mut) {
            report_types(node, errors::CANNOT_INDEX, expr_type);
            return false;
        }
        elem = element_of(method_return_type(index_mut));
        return true;
    }
    if (has_iteration_trait(record, IntrinsicSymbol::MutIterable, "std.ops.MutIterable")) {
        data->resolved_kind = ast::ForLoopKind::Iter;
        // The iterator's `next` gives the variable as it is declared.
        apply_sigil = false;
        ZelType* iter_type = method_return_type(record->find_member("to_iter_mut"));
        ZelTypeStruct* iter = iter_type ? resolve_struct_type(iter_type) : nullptr;
        if (!iter || !has_iteration_trait(iter, IntrinsicSymbol::MutIterator, "std.ops.MutIterator")) {
            // The iterator's type (or the method giving it), or the
            // interface that would make it one, failed where it is written:
            // the variables fit everything.
            if (!iter_type || holds_unknown(iter_type) || (iter && iter->lost_base)) return true;
            report_types(node, errors::FOR_EXPR_NOT_ITERABLE, expr_type);
            return false;
        }
        if (!needs_elem) return true;
        ZelStructMember* next = iter->find_member("next");
        if (!next) {
            report_types(node, errors::FOR_EXPR_NOT_ITERABLE, expr_type);
            return false;
        }
        elem = element_of(method_return_type(next));
        return true;
    }
    // The iteration may come from the interface that failed, reported
    // there: the variables fit everything and the body is checked.
    if (record->lost_base) return true;
    report_types(node, errors::FOR_EXPR_NOT_ITERABLE, expr_type);
    return false;
}

bool Resolver::has_iteration_trait(ZelTypeStruct* record, IntrinsicSymbol symbol, std::string_view interface_name) {
    return record->member_intrinsics.has_key(symbol) || has_interface_impl(record, interface_name);
}

[[gnu::noinline]] void Resolver::bind_loop_variables(ast::Node* node, ResolveScope& bind_scope, ZelType* elem) {
    ast::ForStmt* data = node->data.for_stmt;
    // A variable whose element is unknown fits everything, so that its uses
    // report nothing the loop caused.
    if (data->bind) {
        ResolveScope scope = bind_scope.set_value_type(elem ? elem : create_type(TypeKind::Unknown));
        resolve(data->bind, scope, 0);
    }
    if (data->index_bind) {
        ResolveScope scope = bind_scope.set_value_type(uint32_type());
        resolve(data->index_bind, scope, 0);
    }
}

ZelType* Resolver::case_bind_identifier(ast::Node* node, ResolveScope& scope, uint32_t) {
    ZelType* type = scope.value_type;
    ast::FnDef* fn = scope.parent_fn_def();
    if (fn && scope.block && !node->analysis.is_capture() && should_destroy(node, type)) {
        scope.block->cleanup_vars.add(node);
        fn->has_cleanup = true;
    }
    return type;
}

// ---- break and continue ----------------------------------------------------------

ZelType* Resolver::case_branch_stmt(ast::Node* node, ResolveScope& scope, uint32_t) {
    LoopFrame* frame = scope.parent_loop ? find_loop_frame(scope.parent_loop) : nullptr;
    // A lambda in a loop body is a function of its own: the loop around it
    // is not the lambda's to leave.
    if (!scope.parent_loop || (frame && frame->fn_node != scope.parent_fn_node)) {
        error(node, errors::STMT_NOT_WITHIN_LOOP, node->token ? node->token->to_string() : std::string("break"));
        return nullptr;
    }
    const bool is_continue = node->token && node->token->type == TokenType::KW_CONTINUE;
    if (frame && !is_continue) frame->left_by_break = true;
    ast::FnDef* fn = scope.parent_fn_def();
    if (!frame || !fn || frame->flow != &fn->flow) return nullptr;
    // The flow leaving here, as its changes since the loop began; the flows
    // that leave the same way are joined in order when the loop is left.
    (is_continue ? frame->continues : frame->breaks).add(fn->flow.capture(frame->mark));
    return nullptr;
}

// ---- The flow around a loop --------------------------------------------------------

std::unique_ptr<Resolver::LoopFrame> Resolver::enter_loop(ast::Node* loop, ResolveScope& scope) {
    auto frame = std::make_unique<LoopFrame>();
    frame->loop = loop;
    frame->fn_node = scope.parent_fn_node;
    if (ast::FnDef* fn = scope.parent_fn_def()) {
        frame->first_decl_order = fn->next_decl_order;
        frame->first_use = m_loop_uses.size();
        frame->flow = &fn->flow;
        frame->mark = fn->flow.open_branch();
    }
    m_loop_frames.add(frame.get());
    return frame;
}

Resolver::LoopFrame* Resolver::find_loop_frame(ast::Node* loop) {
    for (size_t i = m_loop_frames.size(); i-- > 0;) {
        if (m_loop_frames[i]->loop == loop) return m_loop_frames[i];
    }
    return nullptr;
}

void Resolver::note_loop_use(ast::Node* decl, ast::Node* use, ResolveScope& scope) {
    // Only moves are looked for in the next round, and they are reported in
    // systems mode only; a lambda's body is not a round of the loop around it.
    if (m_loop_frames.empty() || !is_systems_module(m_module)) return;
    if (m_loop_frames.last()->fn_node != scope.parent_fn_node) return;
    ast::FnDef* fn = scope.parent_fn_def();
    m_loop_uses.add(LoopUse{decl, use, fn && fn->is_sunk(decl)});
}

bool Resolver::loop_never_ends(ast::Node* loop) const { return m_endless_loops.get(loop) != nullptr; }

[[gnu::noinline]] void Resolver::leave_loop(LoopFrame& frame, ast::Node* body, ast::Node* post, ResolveScope& scope) {
    m_loop_frames.pop();
    const bool endless = !frame.left_by_break && has_no_exit_test(frame.loop);
    if (endless) m_endless_loops[frame.loop] = true;
    ast::FnDef* fn = scope.parent_fn_def();
    if (!fn || !frame.flow || frame.flow != &fn->flow) {
        if (frame.flow) frame.flow->close_branch(frame.mark);
        if (post) resolve_for_post(post, scope);
        return;
    }
    ast::FlowState& flow = fn->flow;
    array<const ast::FlowDelta*> sources;

    // The flow that goes round again: the body's end when it can fall
    // through, joined with every `continue`; the step runs on it.
    const bool falls_through = !always_terminates(body);
    const bool goes_round = falls_through || !frame.continues.empty();
    if (goes_round) {
        if (!frame.continues.empty()) {
            ast::FlowDelta body_end;
            if (falls_through) {
                body_end = flow.rewind(frame.mark);
                sources.add(&body_end);
            } else {
                flow.drop_exit_path(frame.mark);
            }
            for (const ast::FlowDelta& delta : frame.continues) sources.add(&delta);
            flow.join(sources);
            sources.clear();
        }
        frame.continues.clear();
        if (post) resolve_for_post(post, scope);
        if (is_systems_module(m_module)) report_next_round_uses(frame, flow);
    } else if (post) {
        // Never reached, but still checked.
        resolve_for_post(post, scope);
    }

    // Below the loop: no round ran, or the condition failed after a round,
    // or a `break` left (in the first round, or in a later one, which starts
    // from the flow that goes round). The join of these paths is the flow
    // that goes round (when there is one), then the flow before the loop
    // (when the condition can end it), then every `break` in order.
    const bool exit_test = !has_no_exit_test(frame.loop);
    if (!endless && (exit_test || !frame.breaks.empty())) {
        ast::FlowDelta round;
        if (goes_round) {
            round = flow.rewind(frame.mark);
            sources.add(&round);
        } else {
            flow.drop_exit_path(frame.mark);
        }
        if (exit_test) sources.add(nullptr);
        for (const ast::FlowDelta& delta : frame.breaks) sources.add(&delta);
        flow.join(sources);
    }
    // Otherwise nothing below the loop is reached from it (an endless loop,
    // or one left by a `break` outside the function's flow), and the flow
    // stays as it is.
    flow.close_branch(frame.mark);

    // The uses of an inner loop are uses of the loops around it; once the
    // outermost loop of the function is left they are not needed.
    if (!find_fn_loop(frame.fn_node)) m_loop_uses.resize(frame.first_use);
}

void Resolver::resolve_for_post(ast::Node* post, ResolveScope& scope) {
    ZelType* type = resolve(post, scope, 0);
    ensure_temp_owner(post, type, scope, false);
}

bool Resolver::find_fn_loop(ast::Node* fn_node) const {
    for (const LoopFrame* frame : m_loop_frames) {
        if (frame->fn_node == fn_node) return true;
    }
    return false;
}

[[gnu::noinline]] void Resolver::report_next_round_uses(LoopFrame& frame, const ast::FlowState& round) {
    if (round.sink_edges.empty() || frame.first_use >= m_loop_uses.size()) return;
    // What was sunk before the loop is told by the changes since it began.
    const ast::FlowDelta since_loop = round.capture(frame.mark);
    const int64_t loop_offset = frame.loop->token ? frame.loop->token->pos.offset : 0;
    // One report per value, at its first use in the loop.
    pointer_map<ast::Node, bool> reported;
    for (size_t i = frame.first_use; i < m_loop_uses.size(); ++i) {
        const LoopUse use = m_loop_uses[i];
        ast::Node* decl = use.decl;
        // A value declared in the loop is a new one on each round.
        if (decl->decl_order >= frame.first_decl_order) continue;
        if (decl->decl_order < 0 && decl->module == frame.loop->module && decl->token &&
            decl->token->pos.offset > loop_offset && decl->type != ast::NodeType::ParamDecl) {
            continue;
        }
        if (since_loop.sunk_before(round, decl)) continue;
        ast::Node* target = round.sink_target(decl);
        if (!target || reported.get(decl)) continue;
        reported[decl] = true;
        // A use after the move in the same round has been reported where it is.
        if (use.was_sunk) continue;
        report_used_after_sink(use.use, decl, target);
    }
}

}  // namespace zk
