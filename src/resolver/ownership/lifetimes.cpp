// Lifetimes of function signatures and the checks of a function's flow:
// every borrow lives long enough, and none is used after its source was
// moved, deleted or made unusable by an exclusive-access call.
//
// The flow is checked where borrows may stop being valid: at block ends
// (what a branch that leaves the function did is gone from the flow once
// the branches join, so it is checked there) and once more per function at
// the module's end, when the function summaries have added what calls do.
// A block end checks only what that block can have changed (see
// `snapshot_flow`), so a long body costs linear time.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

#include <fmt/format.h>

#include "ast/flow_leaves.h"
#include "context/context.h"
#include "errors/messages.h"
#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"
#include "util/pointer_map.h"

namespace zk {

namespace {

// How far a type is followed through optionals and subtypes: far more than
// any written type nests, and a self-referring final type cannot loop.
constexpr int kMaxTypeSteps = 64;

// The lifetime list of a reference, mutable reference, span or `this`
// type, or null.
const array<ZelLifetime*>* ref_lifetimes(ZelType* type) {
    if (!type) return nullptr;
    switch (type->kind) {
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::This: return &type->data.pointer->lifetimes;
        case TypeKind::Span: return &type->data.span->lifetimes;
        default: return nullptr;
    }
}

// A reference, mutable reference or span, with optionals and subtypes
// looked through; null for anything else.
ZelType* borrowing_core(ZelType* type) {
    for (int step = 0; type && step < kMaxTypeSteps; ++step) {
        switch (type->kind) {
            case TypeKind::Reference:
            case TypeKind::MutRef:
            case TypeKind::Span: return type;
            case TypeKind::Optional: type = type->data.pointer->elem; break;
            case TypeKind::Subtype: {
                ZelType* final_type = type->data.subtype->final_type;
                if (!final_type || final_type == type) return nullptr;
                type = final_type;
                break;
            }
            default: return nullptr;
        }
    }
    return nullptr;
}

bool is_this_identifier(const ast::Node* node) {
    return node->type == ast::NodeType::Identifier && node->data.identifier->kind == ast::IdentifierKind::This;
}

bool is_delete(const ast::Node* node) {
    return node && node->type == ast::NodeType::PrefixExpr && node->data.prefix_expr->prefix &&
           node->data.prefix_expr->prefix->type == TokenType::KW_DELETE;
}

// An offset that is not known (a node without a token, no last use).
constexpr int64_t kNoOffset = INT64_MIN;

int64_t token_offset(const ast::Node* node) { return node && node->token ? node->token->pos.offset : kNoOffset; }

std::string node_label(const ast::Node* node) {
    const char* kind = ast::node_type_display_name(node->type);
    if (node->name.empty()) return kind;
    return fmt::format("{} ({})", node->name, kind);
}

// The prototype record of a function definition or generated function.
ast::FnProto* proto_of(const ast::Node* function) {
    if (!function) return nullptr;
    const ast::Node* proto = nullptr;
    if (function->type == ast::NodeType::FnDef) proto = function->data.fn_def->fn_proto;
    if (function->type == ast::NodeType::GeneratedFn) proto = function->data.generated_fn->fn_proto;
    return proto && proto->type == ast::NodeType::FnProto ? proto->data.fn_proto : nullptr;
}

ZelTypeFn* fn_type_of(ZelType* type) {
    if (!type) return nullptr;
    if (type->kind == TypeKind::TypeSymbol) type = type->data.type_symbol.underlying_type;
    if (type && type->kind == TypeKind::FnLambda) type = type->data.fn_lambda->fn;
    return type && type->kind == TypeKind::Fn ? type->data.fn : nullptr;
}

// A parameter's lifetime: the one its type carries, else the one it was
// given as a borrow.
ZelLifetime* param_lifetime(ast::Node* param) {
    if (ZelLifetime* lifetime = get_first_ref_lifetime(param->resolved_type)) return lifetime;
    return param->data.param_decl->borrow_lifetime;
}

// The lifetime a terminal's borrows must live for; null stands for the
// function body itself.
ZelLifetime* required_lifetime(ast::Node* function, const ast::FlowState& flow, ast::Node* terminal) {
    if (ZelLifetime* const* set = flow.terminal_lifetimes.get(terminal)) return *set;
    if (terminal->type != ast::NodeType::ReturnStmt) return nullptr;
    if (ZelTypeFn* fn = fn_type_of(function ? function->resolved_type : nullptr)) {
        const array<ZelLifetime*>* declared = ref_lifetimes(fn->return_type);
        if (declared && fn->return_type->kind != TypeKind::This && !declared->empty()) return (*declared)[0];
    }
    const ast::FnProto* proto = proto_of(function);
    return proto ? proto->resolved_return_lifetime : nullptr;
}

bool leaf_satisfies(ast::Node* function, ast::Node* terminal, ast::Node* leaf, ZelLifetime* required) {
    const bool is_return = terminal->type == ast::NodeType::ReturnStmt;
    if (required && required->kind == LifetimeKind::Static) {
        if (leaf->type != ast::NodeType::ParamDecl) return false;
        ZelLifetime* lifetime = param_lifetime(leaf);
        return lifetime && lifetime->kind == LifetimeKind::Static;
    }
    if (leaf->type == ast::NodeType::VarDecl) {
        return terminal->decl_order >= 0 && leaf->decl_order >= 0 && leaf->decl_order < terminal->decl_order;
    }
    if (leaf->type == ast::NodeType::ParamDecl) {
        if (ZelLifetime* lifetime = param_lifetime(leaf)) return !required || lifetime_outlives(lifetime, required);
        return !is_return || return_summary_allows_leaf(function, leaf);
    }
    if (is_this_identifier(leaf)) {
        if (!required) return !is_return || return_summary_allows_leaf(function, leaf);
        const array<ZelLifetime*>* lifetimes = ref_lifetimes(leaf->resolved_type);
        if (!lifetimes) return false;
        return std::any_of(lifetimes->begin(), lifetimes->end(),
                           [&](ZelLifetime* lifetime) { return lifetime_outlives(lifetime, required); });
    }
    return true;
}

bool is_managed(const ast::Module* current, const ast::Node* function) {
    const ast::Module* module = function && function->module ? function->module : current;
    return module && module->kind == ast::ModuleKind::ZM;
}

// A node with its declaration order, read once: the nodes lie scattered
// over the request's node pool. The id, on another line of the node, only
// breaks ties, so it is read only when two orders are equal.
struct OrderedNode {
    int32_t order;
    ast::Node* node;
};

bool ordered_less(const OrderedNode& a, const OrderedNode& b) {
    return a.order != b.order ? a.order < b.order : a.node->id < b.node->id;
}

// Sorts nodes by declaration order, then id: findings come out in this
// order on every run, never in hash order. Ids are unique, so the order is
// total and any way of sorting gives the same list. A long list is sorted
// by orders read once per node rather than twice per comparison.
void sort_by_decl_order(array<ast::Node*>& nodes, size_t from) {
    const auto first = nodes.begin() + static_cast<ptrdiff_t>(from);
    constexpr size_t kDirect = 32;
    if (nodes.size() - from <= kDirect) {
        std::sort(first, nodes.end(), [](const ast::Node* a, const ast::Node* b) {
            return a->decl_order != b->decl_order ? a->decl_order < b->decl_order : a->id < b->id;
        });
        return;
    }
    array<OrderedNode> keyed;
    keyed.reserve(nodes.size() - from);
    for (auto it = first; it != nodes.end(); ++it) keyed.add(OrderedNode{(*it)->decl_order, *it});
    std::sort(keyed.begin(), keyed.end(), ordered_less);
    for (size_t i = 0; i < keyed.size(); ++i) nodes[from + i] = keyed[i].node;
}

// Drops from the sorted `nodes[from..]` the nodes listed twice or found in
// `known`. Node ids are unique, so a node listed twice sorts next to
// itself: no table of every node is needed, only one of `known` when that
// is too long to search.
void drop_repeated_and_known(array<ast::Node*>& nodes, size_t from, std::span<ast::Node* const> known) {
    constexpr size_t kSearched = 32;
    pointer_map<ast::Node, bool> known_set;
    if (known.size() > kSearched) {
        for (ast::Node* node : known) known_set[node] = true;
    }
    auto is_known = [&](ast::Node* node) {
        if (known.size() > kSearched) return known_set.has_key(node);
        return std::find(known.begin(), known.end(), node) != known.end();
    };
    size_t kept = from;
    for (size_t i = from; i < nodes.size(); ++i) {
        ast::Node* node = nodes[i];
        if ((i > from && node == nodes[i - 1]) || is_known(node)) continue;
        nodes[kept++] = node;
    }
    nodes.resize(kept);
}

// Appends the nodes of `keyed` to `out` in declaration order.
void append_in_decl_order(array<OrderedNode>& keyed, array<ast::Node*>& out) {
    std::sort(keyed.begin(), keyed.end(), ordered_less);
    out.reserve(out.size() + keyed.size());
    for (const OrderedNode& entry : keyed) out.add(entry.node);
}

// Locals that hold borrows or copies are terminals without being
// registered. Appended after the registered ones in declaration order, so
// that the order of the findings never depends on hash order.
void append_local_terminals(const ast::FlowState& flow, array<ast::Node*>& out) {
    // The order that picks a local also sorts it: each node is read once.
    array<OrderedNode> keyed;
    keyed.reserve(flow.ref_edges.size() + flow.copy_edges.size());
    for (const auto* lists : {&flow.ref_edges, &flow.copy_edges}) {
        for (const auto& entry : *lists) {
            const int32_t order = entry.first->decl_order;
            if (order >= 0) keyed.add(OrderedNode{order, entry.first});
        }
    }
    const size_t first = out.size();
    append_in_decl_order(keyed, out);
    drop_repeated_and_known(out, first, flow.terminals);
}

}  // namespace

ZelLifetime* get_first_ref_lifetime(ZelType* type) {
    ZelType* core = borrowing_core(type);
    const array<ZelLifetime*>* lifetimes = ref_lifetimes(core);
    return lifetimes && !lifetimes->empty() ? (*lifetimes)[0] : nullptr;
}

bool lifetime_outlives(ZelLifetime* a, ZelLifetime* b) {
    if (!a || !b) return false;
    if (a == b) return true;
    // Depth first in list order; bounds written in a cycle end at the
    // lifetimes already seen.
    array<ZelLifetime*> stack;
    pointer_map<ZelLifetime, bool> seen;
    stack.add(a);
    while (!stack.empty()) {
        ZelLifetime* lifetime = stack.pop();
        if (lifetime == b) return true;
        bool& visited = seen[lifetime];
        if (visited) continue;
        visited = true;
        for (size_t i = lifetime->outlives.size(); i-- > 0;) {
            if (ZelLifetime* next = lifetime->outlives[i]) stack.add(next);
        }
    }
    return false;
}

bool return_summary_allows_leaf(ast::Node* function, ast::Node* leaf) {
    const ast::FnProto* proto = proto_of(function);
    if (!proto || !proto->copy_edge_summary_valid || !leaf) return false;
    if (is_this_identifier(leaf)) return proto->return_copy_edge_from_this;
    if (leaf->type != ast::NodeType::ParamDecl) return false;
    for (size_t i = 0; i < proto->params.size(); ++i) {
        if (proto->params[i] != leaf) continue;
        const auto& indices = proto->return_copy_edge_param_indices;
        return std::find(indices.begin(), indices.end(), static_cast<int32_t>(i)) != indices.end();
    }
    return false;
}

bool Resolver::type_needs_first_ref_lifetime(ZelType* type) {
    ZelType* core = borrowing_core(type);
    const array<ZelLifetime*>* lifetimes = ref_lifetimes(core);
    return lifetimes && lifetimes->empty();
}

ZelLifetime* Resolver::resolve_named_lifetime(ast::Node* node, const ResolveScope& scope, const std::string& name) {
    if (name == "this" && scope.parent_struct && scope.parent_struct->kind == TypeKind::Struct) {
        ZelTypeStruct* record = scope.parent_struct->data.struct_;
        if (!record->this_lifetime) {
            record->this_lifetime =
                m_ctx->allocator->create_lifetime("this", LifetimeKind::This, nullptr, scope.parent_struct);
        }
        return record->this_lifetime;
    }
    if (ZelLifetime* found = find_named_lifetime(name, scope)) return found;
    // Inside a body: the lifetimes the enclosing functions declare, the
    // innermost first.
    for (ast::Node* fn = scope.parent_fn_node; fn; fn = fn->parent_fn) {
        const ZelTypeFn* fn_type = fn_type_of(to_value_type(fn->resolved_type));
        if (!fn_type) continue;
        for (ZelLifetime* lifetime : fn_type->lifetime_params) {
            if (lifetime && lifetime->name == name) return lifetime;
        }
    }
    error(node, errors::UNKNOWN_LIFETIME, name);
    return nullptr;
}

void Resolver::resolve_fn_lifetimes(ast::Node* fn_node) {
    if (!fn_node ||
        (fn_node->type != ast::NodeType::FnDef && fn_node->type != ast::NodeType::GeneratedFn)) {
        return;
    }
    ZelTypeFn* fn = fn_type_of(to_value_type(fn_node->resolved_type));
    ast::FnProto* proto = proto_of(fn_node);
    if (!fn || !proto) return;
    proto->resolved_param_lifetimes.clear();
    proto->resolved_return_lifetime = nullptr;
    for (size_t i = 0; i < fn->params.size(); ++i) {
        ZelLifetime* lifetime = get_first_ref_lifetime(fn->params[i]);
        if (!lifetime && i < proto->params.size() && proto->params[i] &&
            proto->params[i]->type == ast::NodeType::ParamDecl) {
            lifetime = proto->params[i]->data.param_decl->borrow_lifetime;
        }
        proto->resolved_param_lifetimes.add(lifetime);
    }
    proto->resolved_return_lifetime = get_first_ref_lifetime(fn->return_type);
}

void Resolver::report_flow_fault(ast::Node* node, std::string message, array<Note> notes) {
    // The flow is checked at every block end and again at the module's end,
    // and each check reports what it finds; the module's list keeps one
    // diagnostic of each fault (`ast::Module::add_error`).
    report(node, std::move(message), std::move(notes));
}

void Resolver::check_terminal_lifetimes(ast::Node* function, ast::FlowState& flow, ast::BorrowLeafWalker& walker,
                                        ast::Node* terminal, array<ast::Node*>& leaves) {
    ZelLifetime* required = required_lifetime(function, flow, terminal);
    leaves.clear();
    walker.collect(terminal, leaves);
    for (ast::Node* leaf : leaves) {
        if (leaf_satisfies(function, terminal, leaf, required)) continue;
        // A leaf moved or deleted away is the sink check's to report; one
        // whose type failed (reported there) has no storage to judge.
        if (flow.is_sunk(leaf) || holds_unknown(node_get_type(leaf))) continue;
        if (is_managed(m_module, function)) {
            // The managed runtime keeps the storage alive on the heap.
            leaf->analysis.escaped = true;
            continue;
        }
        array<Note> notes;
        if (terminal->token) notes.add(Note{errors::REFERENCED_HERE_NOTE, terminal->token->pos});
        report_flow_fault(leaf, format_message(errors::DOES_NOT_LIVE_LONG_ENOUGH, leaf->name), std::move(notes));
    }
}

void Resolver::check_terminal_uses(ast::Node*, ast::FlowState& flow, ast::Node* terminal, bool check_sinks,
                                   bool check_invalidations) {
    // A flow without moves (or without exclusive-access calls) has nothing
    // for that half to find: most flows, and then no terminal is looked up.
    check_sinks = check_sinks && !flow.sink_edges.empty();
    check_invalidations = check_invalidations && !flow.invalidate_edges.empty();
    if (!check_sinks && !check_invalidations) return;
    if (flow.is_sunk(terminal)) return;
    const array<ast::Node*>* edges = flow.ref_edges.get(terminal);
    if (!edges || edges->empty()) return;
    const ast::LastUse* use_entry = flow.terminal_last_use.get(terminal);
    ast::Node* last_use_node = use_entry ? use_entry->node : nullptr;
    // A declared value never used after it was given its borrows is not
    // checked.
    if ((terminal->type == ast::NodeType::VarDecl || terminal->type == ast::NodeType::ParamDecl) && !last_use_node) {
        return;
    }
    const int64_t last_use = use_entry ? use_entry->offset : kNoOffset;
    ast::Node* error_node = last_use_node ? last_use_node : terminal;
    const size_t first = std::min<size_t>(flow.current_edge_offset(terminal), edges->size());
    auto referenced_note = [&](const char* text) {
        array<Note> notes;
        if (error_node->token) notes.add(Note{text, error_node->token->pos});
        return notes;
    };

    if (check_sinks) {
        for (size_t i = first; i < edges->size(); ++i) {
            ast::Node* source = (*edges)[i];
            const ast::SinkEdge* sink = flow.sink_edges.get(source);
            if (!sink) continue;
            ast::Node* target = sink->target;
            if (target == terminal || (target && target == last_use_node)) continue;
            const int64_t moved_at = token_offset(target);
            // Moved after the borrow's last use: nothing reads it afterwards.
            if (last_use != kNoOffset && moved_at != kNoOffset && moved_at >= last_use) continue;
            const bool deleted = is_delete(target);
            array<Note> notes;
            if (moved_at != kNoOffset) notes.add(Note{deleted ? errors::DELETED_HERE_NOTE : errors::MOVED_HERE_NOTE,
                                                      target->token->pos});
            for (Note& note : referenced_note(errors::REFERENCED_HERE_NOTE)) notes.add(std::move(note));
            report_flow_fault(error_node,
                              format_message(errors::USED_AFTER, source->name, deleted ? "delete" : "move"),
                              std::move(notes));
        }
    }

    if (!check_invalidations) return;
    const array<int64_t>* created = flow.ref_edge_offsets.get(terminal);
    for (size_t i = first; i < edges->size(); ++i) {
        ast::Node* root = (*edges)[i];
        const ast::SinkEdge* invalidation = flow.invalidate_edges.get(root);
        if (!invalidation) continue;
        if (const array<ast::Node*>* exempt = flow.invalidate_exempt_terminals.get(root)) {
            if (std::find(exempt->begin(), exempt->end(), terminal) != exempt->end()) continue;
        }
        ast::Node* call = invalidation->target;
        const int64_t call_at = token_offset(call);
        const int64_t edge_created_at =
            created && i < created->size() && (*created)[i] >= 0 ? (*created)[i] : token_offset(terminal);
        // The call must come after the borrow was made (when that is known)
        // and before the borrow's last use.
        const bool before_last_use = last_use == kNoOffset || call_at < last_use;
        const bool report_it = call_at == kNoOffset ||
                               (edge_created_at == kNoOffset ? before_last_use
                                                             : call_at >= edge_created_at && before_last_use);
        if (!report_it) continue;
        array<Note> notes;
        if (call_at != kNoOffset) {
            notes.add(Note{fmt::format(errors::INVALIDATED_HERE_NOTE, describe_exclusive_access_source(call)),
                           call->token->pos});
        }
        for (Note& note : referenced_note(errors::BORROW_REFERENCED_HERE_NOTE)) notes.add(std::move(note));
        report_flow_fault(error_node, format_message(errors::BORROW_USED_AFTER_EXCLUSIVE_ACCESS, node_label(root)),
                          std::move(notes));
        // One report per terminal, however many of its roots were invalidated.
        return;
    }
}

void Resolver::check_flow_terminals(ast::Node* function, ast::FlowState& flow, const array<ast::Node*>& terminals) {
    // The terminals share what lies below them (a chain of locals each
    // borrowing the one before): one walker for all of them.
    ast::BorrowLeafWalker walker(flow);
    array<ast::Node*> leaves;  // one list for every terminal's leaves
    for (ast::Node* terminal : terminals) check_terminal_lifetimes(function, flow, walker, terminal, leaves);
    const bool check_sinks = !is_managed(m_module, function);
    // Sinks of every terminal first, then invalidations.
    if (check_sinks) {
        for (ast::Node* terminal : terminals) check_terminal_uses(function, flow, terminal, true, false);
    }
    for (ast::Node* terminal : terminals) check_terminal_uses(function, flow, terminal, false, true);
}

void Resolver::check_lifetime_constraints(ast::Node* function, ast::FlowState& flow) {
    if (flow.terminals.empty() && flow.ref_edges.empty() && flow.copy_edges.empty()) return;
    // Locals that hold borrows join the terminals of the flow.
    array<ast::Node*> locals;
    append_local_terminals(flow, locals);
    // Neither registered already nor listed twice (`append_local_terminals`).
    flow.add_new_terminals(locals);
    if (flow.terminals.empty()) return;
    // The loop below may not see the list grow: the checks only read.
    const array<ast::Node*> terminals = flow.terminals;
    ast::BorrowLeafWalker walker(flow);
    array<ast::Node*> leaves;
    for (ast::Node* terminal : terminals) check_terminal_lifetimes(function, flow, walker, terminal, leaves);
    check_terminal_flow_constraints(function, flow, !is_managed(m_module, function), true);
}

void Resolver::check_lifetime_constraints(ast::Node* function) {
    if (function && function->type == ast::NodeType::FnDef) {
        check_lifetime_constraints(function, function->data.fn_def->flow);
    }
}

void Resolver::check_terminal_flow_constraints(ast::Node* function, ast::FlowState& flow, bool check_sinks,
                                               bool check_invalidations) {
    if (check_sinks) {
        for (ast::Node* terminal : flow.terminals) check_terminal_uses(function, flow, terminal, true, false);
    }
    if (check_invalidations) {
        for (ast::Node* terminal : flow.terminals) check_terminal_uses(function, flow, terminal, false, true);
    }
}

void Resolver::check_construct_lifetime_bounds(ast::Node* construct, ZelType* struct_type, const ResolveScope& scope) {
    if (!construct || construct->type != ast::NodeType::ConstructExpr || !struct_type ||
        struct_type->kind != TypeKind::Struct) {
        return;
    }
    const ZelTypeStruct* record = struct_type->data.struct_;
    ast::FnDef* fn = scope.parent_fn_def();
    if (record->lifetime_params.empty() || !fn) return;

    // The storage each lifetime's fields borrow, in initialiser order.
    struct Borrowed {
        ZelLifetime* lifetime;
        array<ast::Node*> roots;
    };
    array<Borrowed> borrowed;
    auto roots_of = [&](const ZelLifetime* lifetime) -> array<ast::Node*>* {
        for (Borrowed& entry : borrowed) {
            if (entry.lifetime == lifetime) return &entry.roots;
        }
        return nullptr;
    };
    for (ast::Node* init_node : construct->data.construct_expr->field_inits) {
        const ast::FieldInitExpr* init = init_node->data.field_init_expr;
        if (!init->resolved_field || !init->value) continue;
        ZelType* field_type = to_value_type(init->resolved_field->resolved_type);
        if (!field_type || field_type->kind == TypeKind::This) continue;
        const array<ZelLifetime*>* lifetimes = ref_lifetimes(field_type);
        if (!lifetimes) continue;
        ast::Node* root = find_root_decl(init->value);
        if (!root) continue;
        for (ZelLifetime* lifetime : *lifetimes) {
            array<ast::Node*>* roots = roots_of(lifetime);
            if (!roots) {
                borrowed.add(Borrowed{lifetime, {}});
                roots = &borrowed.last().roots;
            }
            roots->add(root);
        }
    }
    if (borrowed.empty()) return;

    ast::Node* owner = scope.move_outlet ? find_root_decl(scope.move_outlet) : nullptr;
    const bool owner_ordered = owner && owner->decl_order >= 0;
    for (ZelLifetime* lifetime : record->lifetime_params) {
        const array<ast::Node*>* roots = roots_of(lifetime);
        if (!lifetime || !roots) continue;
        for (ZelLifetime* bound : lifetime->outlives) {
            if (!bound) continue;
            const bool is_this = bound->kind == LifetimeKind::This;
            array<ast::Node*> others;
            if (is_this) {
                if (!owner_ordered) continue;
                others.add(owner);
            } else if (const array<ast::Node*>* bound_roots = roots_of(bound)) {
                others = *bound_roots;
            } else {
                continue;
            }
            // What is borrowed for `lifetime` must be there before, and so
            // after, what is bound to live shorter.
            for (ast::Node* root : *roots) {
                for (ast::Node* other : others) {
                    if (root->decl_order < 0 || other->decl_order < 0 || root->decl_order < other->decl_order) continue;
                    array<Note> notes;
                    if (construct->token) notes.add(Note{errors::REFERENCED_HERE_NOTE, construct->token->pos});
                    report_flow_fault(root, format_message(errors::DOES_NOT_LIVE_LONG_ENOUGH, root->name),
                                      std::move(notes));
                }
            }
            if (is_this) {
                for (ast::Node* root : *roots) fn->add_ref_edge(owner, root, -1);
            }
        }
    }
}

// The check at a block's end reads the function's flow as it stands, never
// a copy, and looks only at what the block can have changed:
// - the terminals registered since the last block end (return statements,
//   arguments of static parameters): a suffix of `terminals`, since the
//   flow of a path only ever grows at its end;
// - the block's own locals that hold borrows: their borrows and their last
//   use are complete when their block ends;
// - when the block always leaves (return, break, throw), also every
//   terminal the block touched (used, gave a borrow or a copy): what the
//   block did is dropped from the flow when the branches join, so this is
//   the only check that sees it.
// Anything else is checked at the end of the block that declares it and
// again at the module's end, with the same findings (each reported once).
Resolver::BlockStart Resolver::block_start(const ResolveScope& scope) const {
    BlockStart start;
    if (const ast::FnDef* fn = scope.parent_fn_def()) start.flow_log = fn->flow.log_position();
    return start;
}

void Resolver::snapshot_flow(ast::Block* block, ResolveScope& scope, const BlockStart& start) {
    if (!block || !scope.parent_fn_node || scope.parent_fn_node->type != ast::NodeType::FnDef) return;
    ast::Node* function = scope.parent_fn_node;
    ast::FlowState& flow = function->data.fn_def->flow;
    if (flow.terminals.empty() && flow.ref_edges.empty() && flow.copy_edges.empty()) return;

    array<ast::Node*> candidates;
    const bool leaves_block = !block->statements.empty() && always_terminates(block->statements.last());
    const ast::Node* opener = block->scope ? block->scope->owner : nullptr;
    const int64_t opened_at = leaves_block ? token_offset(opener) : kNoOffset;
    // Whether a node was declared, used, or given a borrow or a copy at or
    // after `opened_at`. Edges are appended in order: the last one is the
    // newest.
    auto touched = [&](ast::Node* node) {
        if (opened_at == kNoOffset || token_offset(node) >= opened_at) return true;
        const ast::LastUse* last_use = flow.terminal_last_use.get(node);
        if (last_use && last_use->offset >= opened_at) return true;
        const array<ast::Node*>* edges = flow.ref_edges.get(node);
        const array<int64_t>* created = flow.ref_edge_offsets.get(node);
        if (edges && !edges->empty() && token_offset(edges->last()) >= opened_at) return true;
        if (created && !created->empty() && created->last() >= opened_at) return true;
        const array<ast::Node*>* copies = flow.copy_edges.get(node);
        return copies && !copies->empty() && token_offset(copies->last()) >= opened_at;
    };

    size_t first_new = flow.terminals.size();
    while (first_new > 0 && !m_block_checked_terminals.get(flow.terminals[first_new - 1])) --first_new;
    // The flow lists each terminal once.
    for (size_t i = first_new; i < flow.terminals.size(); ++i) {
        m_block_checked_terminals[flow.terminals[i]] = true;
        candidates.add(flow.terminals[i]);
    }
    const size_t first_local = candidates.size();
    // A local that holds borrows or copies.
    auto borrowing_local = [&](ast::Node* node) {
        return node && node->decl_order >= 0 && (flow.ref_edges.has_key(node) || flow.copy_edges.has_key(node));
    };
    if (leaves_block) {
        // A block that always leaves also looks at the older terminals and
        // the locals it touched. Inside a branch the flow logs its writes,
        // and those since the block began name every node the block can
        // have touched: a block costs what it wrote, not the size of the
        // flow. Outside any branch (a body, or blocks nested straight in
        // it, each enclosing the next) the whole flow is looked at.
        pointer_map<ast::Node, bool> taken;
        for (ast::Node* node : candidates) taken[node] = true;
        auto take = [&](ast::Node* node) {
            if (!node || taken.get(node)) return;
            taken[node] = true;
            candidates.add(node);
        };
        auto consider = [&](ast::Node* node) {
            if (taken.get(node) || !touched(node)) return;
            if (m_block_checked_terminals.get(node) || borrowing_local(node)) take(node);
        };
        array<ast::Node*> written;
        if (flow.keys_written_since(start.flow_log, written)) {
            pointer_map<ast::Node, bool> seen;
            for (ast::Node* node : written) {
                // Writes to the terminal list are logged without a key.
                if (!node) continue;
                bool& once = seen[node];
                if (once) continue;
                once = true;
                consider(node);
            }
        } else {
            for (ast::Node* terminal : flow.terminals) consider(terminal);
            for (const auto& entry : flow.ref_edges) consider(entry.first);
            for (const auto& entry : flow.copy_edges) consider(entry.first);
        }
        // Declaration order, not hash order: the findings come out the same
        // on every run.
        sort_by_decl_order(candidates, first_local);
    } else {
        // The order that picks a local also sorts it: each node is read once.
        array<OrderedNode> keyed;
        auto consider = [&](ast::Node* node) {
            if (borrowing_local(node)) keyed.add(OrderedNode{node->decl_order, node});
        };
        if (block->scope) {
            for (const ScopeBinding& binding : block->scope->symbols) consider(binding.second);
        }
        for (ast::Node* temp : block->stmt_temp_vars) consider(temp);
        append_in_decl_order(keyed, candidates);
        drop_repeated_and_known(candidates, first_local, std::span<ast::Node* const>(candidates.data(), first_local));
    }
    if (!candidates.empty()) check_flow_terminals(function, flow, candidates);
}

}  // namespace zk
