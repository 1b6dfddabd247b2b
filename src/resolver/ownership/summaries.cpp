// Function summaries read at call sites: which parameters (and whether
// `this`) flow into `this`, into the result and into each returned tuple
// element or struct field, and which captured variables a lambda moves.
// A call site cannot look into the body it calls; it reads these instead.
//
// A summary is computed from the function's own flow only, never by asking
// the callees again, so functions that call each other (directly or
// through lambdas) cost one computation each and always end.

#include <algorithm>
#include <optional>
#include <vector>

#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "util/panic.h"
#include "util/map.h"
#include "util/pointer_map.h"

namespace zk {

namespace {

bool is_this_identifier(const ast::Node* node) {
    return node->type == ast::NodeType::Identifier && node->data.identifier->kind == ast::IdentifierKind::This;
}

ast::FnProto* proto_of(ast::Node* function) {
    if (!function || function->type != ast::NodeType::FnDef) return nullptr;
    ast::Node* proto = function->data.fn_def->fn_proto;
    return proto && proto->type == ast::NodeType::FnProto ? proto->data.fn_proto : nullptr;
}

void insert_sorted_unique(array<int32_t>& out, int32_t value) {
    auto at = std::lower_bound(out.begin(), out.end(), value);
    if (at == out.end() || *at != value) out.insert(at, value);
}

// Positions of a function's parameters by node. A short list is searched
// in place; a long one is indexed once, so a walk over a large graph never
// multiplies by the parameter count.
class ParamPositions {
public:
    explicit ParamPositions(const array<ast::Node*>& params) : m_params(params) {
        if (params.size() <= kLinearLimit) return;
        for (size_t i = params.size(); i-- > 0;) {
            if (params[i]) m_index[params[i]] = static_cast<int32_t>(i);
        }
    }
    int32_t find(const ast::Node* node) const {
        if (m_params.size() > kLinearLimit) {
            const int32_t* found = m_index.get(node);
            return found ? *found : -1;
        }
        for (size_t i = 0; i < m_params.size(); ++i) {
            if (m_params[i] == node) return static_cast<int32_t>(i);
        }
        return -1;
    }

private:
    static constexpr size_t kLinearLimit = 16;
    const array<ast::Node*>& m_params;
    pointer_map<ast::Node, int32_t> m_index;
};

// A depth-first walk over copy edges that collects the parameters it
// reaches. Walks that feed the same list share one visited set: what one
// start reached adds nothing when reached again from the next, so many
// returns over one large graph cost one pass over it.
class CopyWalk {
public:
    void from(const ast::FlowState& flow, const ParamPositions& params, ast::Node* start, array<int32_t>& out_params,
              bool* out_reaches_this) {
        if (!start) return;
        m_stack.clear();
        m_stack.add(start);
        while (!m_stack.empty()) {
            ast::Node* node = m_stack.back();
            m_stack.pop_back();
            if (!node) continue;
            bool& seen = m_visited[node];
            if (seen) continue;
            seen = true;
            if (out_reaches_this && is_this_identifier(node)) *out_reaches_this = true;
            if (const int32_t position = params.find(node); position >= 0) insert_sorted_unique(out_params, position);
            // The copies of the paths that left the function count as
            // much as those of the paths that reached its end.
            for (const auto* copies : {flow.copy_edges.get(node), flow.exit_copy_edges.get(node)}) {
                if (!copies) continue;
                for (ast::Node* target : *copies) m_stack.add(target);
            }
        }
    }

private:
    pointer_map<ast::Node, bool> m_visited;
    array<ast::Node*> m_stack;
};

// Calls `visit` with every return statement of the function: those still
// in its flow and those of paths that left it inside a branch.
template <typename Visit>
void for_each_return(const ast::FlowState& flow, Visit&& visit) {
    for (ast::Node* terminal : flow.terminals) {
        if (terminal->type == ast::NodeType::ReturnStmt) visit(terminal);
    }
    for (ast::Node* terminal : flow.exit_returns) visit(terminal);
}

// The position of the summary entry for a tuple element or field index,
// appended empty when there is none yet. `positions` indexes the entries of
// this computation, so a wide struct costs one lookup per field.
size_t projection_entry(ast::FnProto* proto, map<int32_t, size_t>& positions, int32_t index) {
    auto [at, added] = positions.try_emplace(index, proto->return_projection_copy_summaries.size());
    if (added) {
        ast::FnProto::ProjectionCopySummary entry;
        entry.index = index;
        proto->return_projection_copy_summaries.add(std::move(entry));
    }
    return at->second;
}

}  // namespace

// ---- Looking a call's summaries up -------------------------------------------

// The declaration a call's callee names: the generated function of a
// generic call, else the callee identifier's declaration or the member
// access's resolved declaration.
ast::Node* call_callee_decl(ast::Node* call_node) {
    if (!call_node || call_node->type != ast::NodeType::FnCallExpr) return nullptr;
    const ast::FnCallExpr* call = call_node->data.fn_call_expr;
    if (call->generated_fn) return call->generated_fn;
    ast::Node* callee = call->fn_ref_expr;
    if (!callee) return nullptr;
    if (callee->type == ast::NodeType::Identifier) return callee->data.identifier->decl;
    if (callee->type == ast::NodeType::DotExpr) return callee->data.dot_expr->resolved_decl;
    return nullptr;
}

ast::Node* get_summary_decl(ast::Node* decl) {
    if (!decl) return nullptr;
    switch (decl->type) {
        case ast::NodeType::GeneratedFn: {
            ast::Node* original = decl->data.generated_fn->original_fn;
            return original ? original : decl;
        }
        case ast::NodeType::FnDef:
            if (decl->data.fn_def->is_generated && decl->root_node &&
                decl->root_node->type == ast::NodeType::FnDef) {
                return decl->root_node;
            }
            return decl;
        case ast::NodeType::VarDecl: {
            ast::Node* init = decl->data.var_decl->expr;
            if (!init) return decl;
            if (init->type == ast::NodeType::FnDef) return init;
            return init->resolved_node ? init->resolved_node : decl;
        }
        default:
            return decl;
    }
}

namespace {

ast::FnProto* look_up_call_effect_proto(ast::Node* call_node) {
    ast::Node* decl = get_summary_decl(call_callee_decl(call_node));
    if (!decl) return nullptr;
    ast::Node* proto = nullptr;
    if (decl->type == ast::NodeType::FnDef) proto = decl->data.fn_def->fn_proto;
    if (decl->type == ast::NodeType::GeneratedFn) proto = decl->data.generated_fn->fn_proto;
    return proto && proto->type == ast::NodeType::FnProto ? proto->data.fn_proto : nullptr;
}

}  // namespace

ast::FnProto* get_call_effect_proto(ast::Node* call_node) {
    if (!call_node || call_node->type != ast::NodeType::FnCallExpr) return nullptr;
    ast::FnCallExpr* call = call_node->data.fn_call_expr;
    if (!call->effect_proto_known) {
        call->effect_proto = look_up_call_effect_proto(call_node);
        call->effect_proto_known = true;
    }
#ifndef NDEBUG
    if (call->effect_proto != look_up_call_effect_proto(call_node)) {
        panic("a call's effect prototype changed after it was first looked up");
    }
#endif
    return call->effect_proto;
}

bool call_has_instance_receiver(ast::Node* call_node, const ast::FnProto* proto) {
    if (!proto || !call_node || call_node->type != ast::NodeType::FnCallExpr) return false;
    ast::Node* callee = call_node->data.fn_call_expr->fn_ref_expr;
    if (!callee || callee->type != ast::NodeType::DotExpr) return false;
    ZelType* type = Resolver::node_get_type(callee);
    if (type && (type->kind == TypeKind::This || type->kind == TypeKind::Pointer ||
                 type->kind == TypeKind::Reference || type->kind == TypeKind::MutRef)) {
        type = type->data.pointer->elem;
    }
    if (type && type->kind == TypeKind::FnLambda) type = type->data.fn_lambda->fn;
    return type && type->kind == TypeKind::Fn && type->data.fn->container_ref && !type->data.fn->is_static;
}

void collect_copy_edge_reachable_params(const ast::FlowState& flow, const array<ast::Node*>& params,
                                        ast::Node* start, array<int32_t>& out_params, bool* out_reaches_this) {
    CopyWalk().from(flow, ParamPositions(params), start, out_params, out_reaches_this);
}

// ---- Copy-edge summaries -------------------------------------------------------

void Resolver::compute_receiver_copy_edge_summary(ast::Node* function) {
    ast::FnProto* proto = proto_of(function);
    if (!proto) return;
    proto->this_copy_edge_param_indices.clear();
    proto->return_copy_edge_param_indices.clear();
    proto->return_projection_copy_summaries.clear();
    proto->return_copy_edge_from_this = false;

    const ast::FlowState& flow = function->data.fn_def->flow;
    if (!flow.copy_edges.empty() || !flow.exit_copy_edges.empty()) {
        const ParamPositions params(proto->params);
        // Which `this` holds the copies does not matter, only which
        // parameters reach it: the result is a sorted set.
        CopyWalk into_this;
        for (const auto* copies : {&flow.copy_edges, &flow.exit_copy_edges}) {
            for (const auto& entry : *copies) {
                if (is_this_identifier(entry.first)) {
                    into_this.from(flow, params, entry.first, proto->this_copy_edge_param_indices, nullptr);
                }
            }
        }
        CopyWalk into_result;
        for_each_return(flow, [&](ast::Node* terminal) {
            into_result.from(flow, params, terminal, proto->return_copy_edge_param_indices,
                             &proto->return_copy_edge_from_this);
        });
    }
    compute_return_projection_copy_summaries(function);
    proto->copy_edge_summary_valid = true;
}

void Resolver::compute_return_projection_copy_summaries(ast::Node* function) {
    ast::FnProto* proto = proto_of(function);
    if (!proto) return;
    proto->return_projection_copy_summaries.clear();
    const ast::FlowState& flow = function->data.fn_def->flow;
    std::optional<ParamPositions> params;
    // One walk per summary entry, index-aligned with the entries.
    std::vector<CopyWalk> walks;
    map<int32_t, size_t> positions;
    for_each_return(flow, [&](ast::Node* terminal) {
        ast::Node* value = terminal->data.return_stmt->expr;
        if (!value) return;
        ast::Node* owner = find_projection_owner(value);
        if (!owner) return;
        ZelType* type = to_value_type(node_get_type(value));
        if (!type) return;
        auto add_projection = [&](ast::Node* projection, int32_t index) {
            if (!projection) return;
            if (!params) params.emplace(proto->params);
            const size_t entry = projection_entry(proto, positions, index);
            if (walks.size() <= entry) walks.resize(entry + 1);
            ast::FnProto::ProjectionCopySummary& summary = proto->return_projection_copy_summaries[entry];
            walks[entry].from(flow, *params, projection, summary.param_indices, &summary.from_this);
        };
        if (type->kind == TypeKind::Tuple) {
            const TypeList& elements = type->data.tuple->elements;
            for (size_t i = 0; i < elements.size(); ++i) {
                if (!type_may_propagate_borrow_deps(*this, elements[i])) continue;
                const auto index = static_cast<int32_t>(i);
                add_projection(get_tuple_projection_node(owner, index, false), index);
            }
        } else if (type->kind == TypeKind::Struct) {
            for (ZelStructMember* field : type->data.struct_->fields) {
                if (!field || field->is_promoted() || field->field_index < 0) continue;
                if (!type_may_propagate_borrow_deps(*this, to_value_type(field->resolved_type))) continue;
                add_projection(get_field_projection_node(owner, field, false),
                               static_cast<int32_t>(field->field_index));
            }
        }
    });
}

// ---- Receiver effects -------------------------------------------------------------

bool Resolver::apply_call_receiver_copy_edge_effects(ast::Node* function, ast::Node* call_node) {
    ast::FnProto* proto = get_call_effect_proto(call_node);
    if (!proto || !proto->copy_edge_summary_valid || proto->this_copy_edge_param_indices.empty()) return false;
    if (!call_has_instance_receiver(call_node, proto)) return false;
    const ast::FnCallExpr* call = call_node->data.fn_call_expr;
    const ast::DotExpr* dot = call->fn_ref_expr->data.dot_expr;
    ast::Node* root = find_root_decl(dot->resolved_expr ? dot->resolved_expr : dot->expr);
    if (!root) return false;
    const ast::FlowState& flow = function->data.fn_def->flow;
    auto edge_count = [&] {
        const array<ast::Node*>* edges = flow.ref_edges.get(root);
        return edges ? edges->size() : 0;
    };
    const size_t before = edge_count();
    // The list is the callee's; a call of the function itself may not
    // change it while it is read, but it is read by position all the same.
    for (size_t i = 0; i < proto->this_copy_edge_param_indices.size(); ++i) {
        const auto position = static_cast<size_t>(proto->this_copy_edge_param_indices[i]);
        if (position >= call->args.size() || !call->args[position]) continue;
        add_borrow_source_edges(function, call->args[position], root, false, -1);
    }
    return edge_count() != before;
}

bool Resolver::apply_receiver_copy_edge_effects(ast::Node* function) {
    if (!function || function->type != ast::NodeType::FnDef) return false;
    ast::FnDef* fn = function->data.fn_def;
    bool changed = false;
    size_t i = fn->applied_receiver_copy_effect_call_count;
    for (; i < fn->call_sites.size(); ++i) {
        if (apply_call_receiver_copy_edge_effects(function, fn->call_sites[i])) changed = true;
    }
    fn->applied_receiver_copy_effect_call_count = std::max<uint64_t>(fn->applied_receiver_copy_effect_call_count,
                                                                      fn->call_sites.size());
    return changed;
}

void Resolver::finalize_lifetime_flow(ast::Node* function) {
    ast::FnProto* proto = proto_of(function);
    if (!proto) return;
    const ast::FnDef* fn = function->data.fn_def;
    if (fn->applied_receiver_copy_effect_call_count >= fn->call_sites.size() && proto->copy_edge_summary_valid) return;
    apply_receiver_copy_edge_effects(function);
    compute_receiver_copy_edge_summary(function);
}

// ---- Lambda captures moved by the body ----------------------------------------------

void Resolver::compute_lambda_capture_move_summary(ast::Node* fn_node) {
    ast::FnProto* proto = proto_of(fn_node);
    if (!proto || fn_node->data.fn_def->fn_kind != ast::FnKind::Lambda) return;
    proto->moved_capture_roots.clear();
    proto->moved_capture_sources.clear();
    proto->moved_capture_kinds.clear();
    const ast::FnDef* fn = fn_node->data.fn_def;
    if (fn->flow.sink_edges.empty()) return;
    // Walked in capture order, which is the order the body first named
    // them, so the summary does not depend on how the sink table hashes.
    for (const ast::FnCapture& capture : fn->captures) {
        if (capture.mode != ast::CaptureMode::ByRef || !capture.decl) continue;
        const ast::SinkEdge* sink = fn->flow.sink_edges.get(capture.decl);
        if (!sink) continue;
        auto listed = std::find(proto->moved_capture_roots.begin(), proto->moved_capture_roots.end(), capture.decl);
        if (listed != proto->moved_capture_roots.end()) {
            const auto index = static_cast<size_t>(listed - proto->moved_capture_roots.begin());
            if (sink->kind == ast::SinkKind::Maybe) proto->moved_capture_kinds[index] = ast::SinkKind::Maybe;
            if (sink->target) proto->moved_capture_sources[index] = sink->target;
            continue;
        }
        proto->moved_capture_roots.add(capture.decl);
        proto->moved_capture_sources.add(sink->target);
        proto->moved_capture_kinds.add(sink->kind);
    }
}

void Resolver::apply_call_capture_move_effects(ast::Node* function, ZelType*, ast::Node* call_node) {
    if (!function || function->type != ast::NodeType::FnDef || !call_node) return;
    const ast::FnProto* proto = get_call_effect_proto(call_node);
    if (!proto || proto->moved_capture_roots.empty()) return;
    ast::FlowState& flow = function->data.fn_def->flow;
    for (size_t i = 0; i < proto->moved_capture_roots.size(); ++i) {
        ast::Node* variable = proto->moved_capture_roots[i];
        if (!variable) continue;
        const ast::SinkKind kind =
            i < proto->moved_capture_kinds.size() ? proto->moved_capture_kinds[i] : ast::SinkKind::Definite;
        flow.add_sink_edge(variable, call_node, kind);
    }
}

}  // namespace zk
