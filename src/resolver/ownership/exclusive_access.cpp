// Exclusive access in systems-mode modules. A call that may change some
// storage (a `mut` method on it, a `&mut` argument, a lambda that does
// either to a variable it captures) needs exclusive access to it: every
// other borrow of that storage is unusable from the call on, and the call
// itself may not receive such a borrow as well.
//
// The pass runs once per module, after every body is checked: first the
// summaries of the lambdas (which captured variables a call of each needs
// exclusively), then the invalidations of every call site, then the check
// of each function's borrows against them.

#include <algorithm>

#include <fmt/format.h>

#include "errors/messages.h"
#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "util/pointer_map.h"

namespace zk {

namespace {

// One receiver, argument or required capture of a call.
struct CallSlot {
    ast::Node* expr = nullptr;
    array<ast::Node*> roots;  // the storage it refers to
    bool is_borrow = false;
    bool is_exclusive = false;
    ast::Node* exclusive_source = nullptr;
};

// The slots of one call, kept between calls so that their root lists keep
// their room; `used` of them belong to the present call.
struct CallSlots {
    array<CallSlot> slots;
    size_t used = 0;

    CallSlot& next() {
        if (used == slots.size()) slots.emplace_back();
        CallSlot& slot = slots[used++];
        slot.expr = nullptr;
        slot.roots.clear();
        slot.is_borrow = false;
        slot.is_exclusive = false;
        slot.exclusive_source = nullptr;
        return slot;
    }
};

// A name as a message quotes it: a name of megabytes in the source must not
// make a message of megabytes.
std::string message_name(const std::string& name) {
    if (name.size() > Resolver::MESSAGE_NAME_LENGTH && Resolver::is_name_text(name)) {
        return excerpt_for_message(name, Resolver::MESSAGE_NAME_LENGTH);
    }
    return name;
}

std::string access_node_label(const ast::Node* node) {
    const char* kind = ast::node_type_display_name(node->type);
    if (node->name.empty()) return kind;
    return fmt::format("{} ({})", message_name(node->name), kind);
}

bool is_mutable_fn(const ast::Node* decl) {
    return decl && decl->type == ast::NodeType::FnDef && decl->data.fn_def->decl_spec &&
           decl->data.fn_def->decl_spec->is_mutable();
}

// The callee's summary declaration when the call is a member access naming
// a `mut` function, else null.
ast::Node* mutable_method_of(ast::Node* call_node) {
    ast::Node* callee = call_node->data.fn_call_expr->fn_ref_expr;
    if (!callee || callee->type != ast::NodeType::DotExpr) return nullptr;
    ast::Node* decl = get_summary_decl(call_callee_decl(call_node));
    return is_mutable_fn(decl) ? decl : nullptr;
}

ast::Node* receiver_of(ast::Node* call_node) {
    const ast::DotExpr* dot = call_node->data.fn_call_expr->fn_ref_expr->data.dot_expr;
    return dot->resolved_expr ? dot->resolved_expr : dot->expr;
}

// The function type a callee has, a lambda's taken; null for anything else.
ZelTypeFn* callee_fn_type(ast::Node* call_node) {
    ast::Node* callee = call_node->data.fn_call_expr->fn_ref_expr;
    ZelType* type = callee ? Resolver::node_get_type(callee) : nullptr;
    if (type && type->kind == TypeKind::FnLambda) type = type->data.fn_lambda->fn;
    return type && type->kind == TypeKind::Fn ? type->data.fn : nullptr;
}

ZelType* param_type_at(const ZelTypeFn* fn, size_t index) {
    return fn && index < fn->params.size() ? fn->params[index] : nullptr;
}

bool is_mut_ref(const ZelType* type) { return type && type->kind == TypeKind::MutRef; }

bool needs_exclusive_access(ast::Node* call_node, const ast::FnProto* proto) {
    if (!proto->requires_exclusive_capture_roots.empty()) return true;
    if (call_has_instance_receiver(call_node, proto) && mutable_method_of(call_node)) {
        return true;
    }
    const ZelTypeFn* fn = callee_fn_type(call_node);
    if (!fn) return false;
    const size_t count = std::min(fn->params.size(), call_node->data.fn_call_expr->args.size());
    for (size_t i = 0; i < count; ++i) {
        if (is_mut_ref(fn->params[i])) return true;
    }
    return false;
}

// The first slot other than `self` that passes a borrow of `root`, or null.
// Few roots are searched in place; many are indexed once per call, so that a
// call with a long argument list costs linear time.
class BorrowIndex {
public:
    explicit BorrowIndex(const CallSlots& slots) : m_slots(slots) {
        size_t total = 0;
        for (size_t i = 0; i < slots.used; ++i) total += slots.slots[i].roots.size();
        if (total <= kLinearLimit) return;
        m_indexed = true;
        for (size_t i = 0; i < slots.used; ++i) {
            const CallSlot& slot = slots.slots[i];
            if (!slot.is_borrow) continue;
            for (ast::Node* root : slot.roots) {
                if (!root) continue;
                First& first = m_first[root];
                if (first.a < 0) {
                    first.a = static_cast<int64_t>(i);
                } else if (first.b < 0 && first.a != static_cast<int64_t>(i)) {
                    first.b = static_cast<int64_t>(i);
                }
            }
        }
    }

    const CallSlot* other_borrow(const CallSlot* self, ast::Node* root) const {
        if (m_indexed) {
            const First* first = root ? m_first.get(root) : nullptr;
            if (!first) return nullptr;
            for (int64_t index : {first->a, first->b}) {
                if (index >= 0 && &m_slots.slots[static_cast<size_t>(index)] != self) {
                    return &m_slots.slots[static_cast<size_t>(index)];
                }
            }
            return nullptr;
        }
        for (size_t i = 0; i < m_slots.used; ++i) {
            const CallSlot& slot = m_slots.slots[i];
            if (&slot == self || !slot.is_borrow) continue;
            if (std::find(slot.roots.begin(), slot.roots.end(), root) != slot.roots.end()) return &slot;
        }
        return nullptr;
    }

private:
    struct First {
        int64_t a = -1;
        int64_t b = -1;
    };
    static constexpr size_t kLinearLimit = 32;
    const CallSlots& m_slots;
    bool m_indexed = false;
    pointer_map<ast::Node, First> m_first;
};

// A call's result handed straight to another call is stored nowhere, so
// the flow holds nothing that says what it borrows. The callee's summary
// is recorded onto the result node itself, so that `b.at(0)` passed to
// `b.put(...)` counts as a borrow of `b`.
void record_passed_call_borrows(Resolver& resolver, ast::Node* function, ast::Node* arg) {
    // Seen through casts, try expressions and parentheses.
    ast::Node* call = skip_wrappers(arg);
    if (!call || call->type != ast::NodeType::FnCallExpr || function->data.fn_def->flow.ref_edges.get(call)) return;
    resolver.add_call_borrow_edges(function, call->data.fn_call_expr, call, call);
}

void build_call_slots(Resolver& resolver, ast::Node* function, ast::Node* call_node, const ast::FnProto* proto,
                      CallSlots& out) {
    const ast::FlowState& flow = function->data.fn_def->flow;
    out.used = 0;
    const ast::FnCallExpr* call = call_node->data.fn_call_expr;
    if (call_has_instance_receiver(call_node, proto)) {
        CallSlot& slot = out.next();
        slot.expr = receiver_of(call_node);
        ZelType* type = Resolver::node_get_type(slot.expr);
        ast::Node* root = nullptr;
        if (type && type->kind != TypeKind::Unknown && !type->is_reference()) root = resolver.find_root_decl(slot.expr);
        if (root) {
            slot.roots.add(root);
        } else {
            collect_expr_borrow_roots(resolver, flow, slot.expr, slot.roots);
        }
        slot.is_borrow = true;
        if (ast::Node* method = mutable_method_of(call_node)) {
            slot.is_exclusive = true;
            slot.exclusive_source = method;
        }
    }
    const ZelTypeFn* fn = callee_fn_type(call_node);
    for (size_t i = 0; i < call->args.size(); ++i) {
        ast::Node* arg = call->args[i];
        if (!arg) continue;
        CallSlot& slot = out.next();
        slot.expr = arg;
        collect_expr_borrow_roots(resolver, flow, arg, slot.roots);
        if (!fn) continue;
        ZelType* param = param_type_at(fn, i);
        if (is_mut_ref(param)) {
            slot.is_borrow = true;
            slot.is_exclusive = true;
            slot.exclusive_source = i < proto->params.size() ? proto->params[i] : nullptr;
        } else if (param) {
            slot.is_borrow = type_may_propagate_borrow_deps(resolver, param);
            if (slot.is_borrow && slot.roots.empty()) {
                record_passed_call_borrows(resolver, function, arg);
                collect_expr_borrow_roots(resolver, flow, arg, slot.roots);
            }
        }
    }
    for (size_t i = 0; i < proto->requires_exclusive_capture_roots.size(); ++i) {
        CallSlot& slot = out.next();
        slot.expr = call_node;
        slot.roots.add(proto->requires_exclusive_capture_roots[i]);
        slot.is_exclusive = true;
        slot.exclusive_source =
            i < proto->requires_exclusive_capture_sources.size() ? proto->requires_exclusive_capture_sources[i] : nullptr;
    }
}

void report_conflict(Resolver& resolver, ast::Node* call_node, const CallSlot& slot, const CallSlot& other,
                     ast::Node* root) {
    array<Note> notes;
    if (call_node->token) notes.add(Note{errors::EXCLUSIVE_ACCESS_CALL_NOTE, call_node->token->pos});
    ast::Node* source = slot.exclusive_source;
    if (source && source->token && source != call_node) {
        notes.add(Note{describe_exclusive_access_source(source), source->token->pos});
    }
    if (other.expr && other.expr->token) notes.add(Note{errors::EXCLUSIVE_ACCESS_BORROW_NOTE, other.expr->token->pos});
    resolver.error_with_notes(call_node, std::move(notes), errors::EXCLUSIVE_ACCESS_CONFLICT,
                              root ? access_node_label(root) : std::string("<borrow>"));
}

void apply_exclusive_effects_of_call(Resolver& resolver, ast::Node* function, ast::Node* call_node,
                                     CallSlots& slots) {
    if (!function || function->type != ast::NodeType::FnDef || !call_node ||
        call_node->type != ast::NodeType::FnCallExpr) {
        return;
    }
    const ast::FnProto* proto = get_call_effect_proto(call_node);
    // Most calls need no exclusive access; their slots are never built.
    if (!proto || !needs_exclusive_access(call_node, proto)) return;
    ast::FlowState& flow = function->data.fn_def->flow;
    build_call_slots(resolver, function, call_node, proto, slots);
    const BorrowIndex borrows(slots);
    for (size_t i = 0; i < slots.used; ++i) {
        const CallSlot& slot = slots.slots[i];
        if (!slot.is_exclusive) continue;
        ast::Node* holder = slot.is_borrow ? resolver.find_root_decl(slot.expr) : nullptr;
        for (ast::Node* root : slot.roots) {
            if (!root) continue;
            flow.add_invalidate_edge(root, call_node);
            // The holder through which the access is made keeps its borrow.
            if (holder) flow.add_invalidate_exempt_terminal(root, holder);
        }
        for (ast::Node* root : slot.roots) {
            if (const CallSlot* other = borrows.other_borrow(&slot, root)) {
                report_conflict(resolver, call_node, slot, *other, root);
                return;
            }
        }
    }
}


}  // namespace

std::string describe_exclusive_access_source(ast::Node* node) {
    if (!node) return errors::EXCLUSIVE_ACCESS_SOME_CALL;
    if (node->type == ast::NodeType::FnCallExpr) {
        ast::Node* decl = call_callee_decl(node);
        if (!decl || decl->name.empty()) return errors::EXCLUSIVE_ACCESS_UNNAMED_CALL;
        const std::string name = message_name(decl->name);
        const ast::Node* callee = node->data.fn_call_expr->fn_ref_expr;
        if (callee && callee->type == ast::NodeType::DotExpr) {
            return fmt::format(errors::EXCLUSIVE_ACCESS_MUT_METHOD, name);
        }
        if (decl->type == ast::NodeType::FnDef || decl->type == ast::NodeType::GeneratedFn) {
            return fmt::format(errors::EXCLUSIVE_ACCESS_MUT_FUNCTION, name);
        }
        if (decl->type == ast::NodeType::VarDecl && decl->data.var_decl->expr &&
            decl->data.var_decl->expr->type == ast::NodeType::FnDef) {
            return fmt::format(errors::EXCLUSIVE_ACCESS_CAPTURING_LAMBDA, name);
        }
        return errors::EXCLUSIVE_ACCESS_UNNAMED_CALL;
    }
    if (node->type == ast::NodeType::FnDef && !node->name.empty()) {
        return fmt::format(errors::EXCLUSIVE_ACCESS_DECLARED_MUT, message_name(node->name));
    }
    return fmt::format(errors::EXCLUSIVE_ACCESS_ORIGIN, access_node_label(node));
}

void Resolver::compute_exclusive_access_summaries(const array<ast::Node*>& top_level_decls) {
    const array<ast::Node*>& functions = module_functions(top_level_decls);
    // Only a function that captures something gets a summary: it lists
    // captured storage only. Each such function is numbered, with room for
    // one "listed" mark per capture.
    pointer_map<ast::Node, uint32_t> summarized;
    array<ast::Node*> order;          // summarized functions by number
    array<size_t> listed_at;          // per number: its first mark in `listed`
    size_t marks = 0;
    for (ast::Node* function : functions) {
        if (function->type != ast::NodeType::FnDef) continue;
        ast::FnDef* fn = function->data.fn_def;
        ast::Node* proto_node = fn->fn_proto;
        if (!proto_node || proto_node->type != ast::NodeType::FnProto) continue;
        proto_node->data.fn_proto->requires_exclusive_capture_roots.clear();
        proto_node->data.fn_proto->requires_exclusive_capture_sources.clear();
        if (fn->capture_map.empty()) continue;
        summarized[function] = static_cast<uint32_t>(order.size());
        order.add(function);
        listed_at.add(marks);
        marks += fn->captures.size();
    }
    if (order.empty()) return;
    array<uint8_t> listed(marks, 0);
    enum : uint8_t { kNotStarted, kInProgress, kDone };
    array<uint8_t> state(order.size(), kNotStarted);

    array<ast::Node*> roots;
    auto add = [&](uint32_t number, ast::Node* root, ast::Node* source) {
        ast::FnDef* fn = order[number]->data.fn_def;
        const int32_t* index = root ? fn->capture_map.get(root) : nullptr;
        if (!index || *index < 0 || static_cast<size_t>(*index) >= fn->captures.size()) return;
        uint8_t& mark = listed[listed_at[number] + static_cast<size_t>(*index)];
        if (mark) return;
        mark = 1;
        ast::FnProto* proto = fn->fn_proto->data.fn_proto;
        proto->requires_exclusive_capture_roots.add(root);
        proto->requires_exclusive_capture_sources.add(source);
    };
    auto add_call = [&](uint32_t number, ast::Node* call_node) {
        ast::FnDef* fn = order[number]->data.fn_def;
        const ast::FnProto* callee = get_call_effect_proto(call_node);
        if (!callee) return;
        if (mutable_method_of(call_node)) {
            roots.clear();
            collect_expr_borrow_roots(*this, fn->flow, receiver_of(call_node), roots);
            for (ast::Node* root : roots) add(number, root, call_node);
        }
        if (const ZelTypeFn* type = callee_fn_type(call_node)) {
            const array<ast::Node*>& args = call_node->data.fn_call_expr->args;
            for (size_t i = 0; i < args.size(); ++i) {
                if (!args[i] || !is_mut_ref(param_type_at(type, i))) continue;
                roots.clear();
                collect_expr_borrow_roots(*this, fn->flow, args[i], roots);
                for (ast::Node* root : roots) add(number, root, call_node);
            }
        }
        // Read by position: a lambda calling itself, or one whose summary
        // is still being computed further up, reads the list that grows.
        const size_t required = callee->requires_exclusive_capture_roots.size();
        for (size_t i = 0; i < required; ++i) {
            ast::Node* source =
                i < callee->requires_exclusive_capture_sources.size() ? callee->requires_exclusive_capture_sources[i]
                                                                      : nullptr;
            add(number, callee->requires_exclusive_capture_roots[i], source ? source : call_node);
        }
    };

    // A caller reads what its callees need, so a called lambda's summary is
    // computed before the call that reads it, wherever the two stand in the
    // module: a lambda may call one declared beside it, not only one inside
    // it. The walk keeps its own stack, since chains of lambdas calling
    // lambdas are as long as the source makes them.
    struct Frame {
        uint32_t number = 0;
        size_t next_call = 0;
        bool callee_started = false;
    };
    array<Frame> stack;
    // Inner lambdas come after the functions that contain them; started
    // from the last, most callees are done before their callers.
    for (size_t n = order.size(); n-- > 0;) {
        if (state[n] != kNotStarted) continue;
        state[n] = kInProgress;
        stack.add(Frame{static_cast<uint32_t>(n), 0, false});
        while (!stack.empty()) {
            Frame& frame = stack.last();
            const array<ast::Node*>& calls = order[frame.number]->data.fn_def->call_sites;
            if (frame.next_call >= calls.size()) {
                state[frame.number] = kDone;
                stack.pop_back();
                continue;
            }
            ast::Node* call_node = calls[frame.next_call];
            if (!call_node || call_node->type != ast::NodeType::FnCallExpr) {
                ++frame.next_call;
                continue;
            }
            if (!frame.callee_started) {
                frame.callee_started = true;
                ast::Node* decl = get_summary_decl(call_callee_decl(call_node));
                const uint32_t* callee = decl ? summarized.get(decl) : nullptr;
                if (callee && state[*callee] == kNotStarted) {
                    state[*callee] = kInProgress;
                    stack.add(Frame{*callee, 0, false});  // `frame` is not used again this round
                    continue;
                }
            }
            add_call(frame.number, call_node);
            ++frame.next_call;
            frame.callee_started = false;
        }
    }
}

void Resolver::apply_exclusive_access_effects(const array<ast::Node*>& top_level_decls) {
    const array<ast::Node*>& functions = module_functions(top_level_decls);
    CallSlots slots;
    for (ast::Node* function : functions) {
        if (function->type != ast::NodeType::FnDef) continue;
        ast::FnDef* fn = function->data.fn_def;
        for (size_t i = 0; i < fn->call_sites.size(); ++i) {
            apply_exclusive_effects_of_call(*this, function, fn->call_sites[i], slots);
        }
        check_terminal_flow_constraints(function, fn->flow, false, true);
    }
}

void Resolver::apply_call_exclusive_access_effects(ast::Node* function, ast::Node* call_node) {
    CallSlots slots;
    apply_exclusive_effects_of_call(*this, function, call_node, slots);
}

}  // namespace zk
