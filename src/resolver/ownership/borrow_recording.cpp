// Where the checks store a value, the destination receives the borrows the
// value carries: these are the recording steps the checks call, each one
// line at its site.

#include <algorithm>

#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {

namespace {

bool is_data_field(const ZelStructMember* member) { return member && member->method_index < 0; }

// The node a built value's edges go to: the place it is built in, else the
// building expression itself.
ast::Node* built_owner(ast::Node* built) { return built->resolved_outlet ? built->resolved_outlet : built; }

}  // namespace

void Resolver::record_init_borrows(ast::Node* target, ast::Node* init, ZelType* init_type, ZelType* to_type,
                                   ResolveScope& scope) {
    if (!records_borrows(scope) || !target || !init) return;
    // A value that failed was reported; what it would borrow is not known.
    if (holds_unknown(init_type)) return;
    const bool is_ref = expr_creates_direct_borrow(*this, init, init_type, to_type, &scope);
    add_borrow_source_edges(scope.parent_fn_node, init, target, is_ref, -1);
    copy_projection_summaries(scope.parent_fn_node, init, target, to_type);
}

void Resolver::record_assignment_borrows(ast::Node* assignment, ZelType* right_type, ZelType* left_type,
                                         ResolveScope& scope) {
    if (!records_borrows(scope)) return;
    const ast::BinOpExpr* bin = assignment->data.bin_op_expr;
    ast::Node* value = bin->op2;
    // A `new` value lives on the heap; the place holds an owning pointer.
    if (!value || (value->type == ast::NodeType::ConstructExpr && value->data.construct_expr->is_new)) return;
    ast::Node* root = find_root_decl(bin->op1);
    if (!root) return;
    ast::Node* function = scope.parent_fn_node;
    ast::FlowState& flow = function->data.fn_def->flow;
    // What the place borrowed before is overwritten.
    flow.bump_edge_offset(root);
    // A value or a place that failed was reported; what the one would
    // borrow, or the other hold, is not known.
    if (!right_type || holds_unknown(right_type) || holds_unknown(left_type)) return;
    add_borrow_source_edges(function, value, root, expr_creates_direct_borrow(*this, value, right_type, left_type, &scope),
                            -1);
    copy_projection_summaries(function, value, root, left_type);
    const array<ast::Node*>* refs = flow.ref_edges.get(root);
    if (!refs || refs->empty()) return;
    flow.add_terminal(root);
    // A borrow stored in a field of a struct that borrows must live as long
    // as the struct's own lifetime.
    ast::Node* place = bin->op1;
    if (place->type != ast::NodeType::DotExpr) return;
    ZelStructMember* member = place->data.dot_expr->resolved_struct_member;
    if (!is_data_field(member) || !type_may_propagate_borrow_deps(*this, member->resolved_type)) return;
    ZelType* root_type = node_get_type(root);
    ZelTypeStruct* record = root_type ? resolve_struct_type(root_type) : nullptr;
    if (record && record->this_lifetime) flow.set_terminal_lifetime(root, record->this_lifetime);
}

void Resolver::record_return_borrows(ast::Node* return_stmt, ast::Node* expr, ZelType* expr_type,
                                     ResolveScope& scope) {
    // A value that failed was reported; what it would borrow is not known.
    if (!records_borrows(scope) || !expr || !expr_type || holds_unknown(expr_type)) return;
    ast::Node* function = scope.parent_fn_node;
    add_borrow_source_edges(function, expr, return_stmt, expr_type->is_reference(), -1);
    ast::FlowState& flow = function->data.fn_def->flow;
    const array<ast::Node*>* refs = flow.ref_edges.get(return_stmt);
    const array<ast::Node*>* copies = flow.copy_edges.get(return_stmt);
    if ((refs && !refs->empty()) || (copies && !copies->empty())) flow.add_terminal(return_stmt);
}

void Resolver::record_capture_borrows(ast::Node* lambda, ResolveScope& scope) {
    ast::Node* function = scope.parent_fn_node;
    if (!function || function->type != ast::NodeType::FnDef) return;
    ast::FnDef* enclosing = function->data.fn_def;
    for (const ast::FnCapture& capture : lambda->data.fn_def->captures) {
        ast::Node* decl = capture.decl;
        // A variable of a function further out is that function's business.
        if (!decl || decl->parent_fn != function) continue;
        if (capture.mode == ast::CaptureMode::ByRef) {
            enclosing->add_ref_edge(lambda, decl, -1);
        } else if (decl->type == ast::NodeType::ParamDecl) {
            enclosing->copy_ref_edges(lambda, decl, false, -1);
        } else {
            enclosing->flow.copy_existing_ref_edges(lambda, decl, false, -1);
        }
    }
}

void Resolver::record_part_borrows(ast::Node* built, ast::Node* value, ZelType* part_type, int tuple_index,
                                   ZelStructMember* member, ResolveScope& scope) {
    if (!records_borrows(scope) || !built || !value) return;
    ast::Node* function = scope.parent_fn_node;
    ast::Node* owner = built_owner(built);
    add_borrow_source_edges(function, value, owner, false, -1);
    if (!type_may_propagate_borrow_deps(*this, part_type)) return;
    ast::Node* projection = get_projection_node(owner, tuple_index, member, true);
    if (!projection) return;
    add_borrow_source_edges(function, value, projection, false, -1);
    copy_projection_summaries(function, value, projection, part_type);
}

void Resolver::record_spread_borrows(ast::Node* construct, ZelType* build, ResolveScope& scope) {
    const ast::ConstructExpr* data = construct->data.construct_expr;
    if (!records_borrows(scope) || !data->spread_expr || !build) return;
    if (build->kind != TypeKind::Struct && build->kind != TypeKind::Subtype) return;
    ZelTypeStruct* record = resolve_struct_type(build);
    if (!record) return;
    ast::Node* owner = built_owner(construct);
    // The fields named by an initialiser are not the spread's. A long list
    // of initialisers is searched through a sorted copy.
    constexpr size_t kLinearLimit = 16;
    array<const ZelStructMember*> named;
    if (data->field_inits.size() > kLinearLimit) {
        named.reserve(data->field_inits.size());
        for (const ast::Node* init : data->field_inits) named.add(init->data.field_init_expr->resolved_field);
        std::sort(named.begin(), named.end());
    }
    auto is_named = [&](const ZelStructMember* field) {
        if (!named.empty()) return std::binary_search(named.begin(), named.end(), field);
        for (const ast::Node* init : data->field_inits) {
            if (init->data.field_init_expr->resolved_field == field) return true;
        }
        return false;
    };
    for (ZelStructMember* field : record->fields) {
        if (field->is_promoted() || field->field_index < 0 || is_named(field)) continue;
        if (!type_may_propagate_borrow_deps(*this, field->resolved_type)) continue;
        seed_projection_node(scope.parent_fn_node, data->spread_expr, field->resolved_type,
                             get_field_projection_node(owner, field, true), -1, field);
    }
}

void Resolver::record_item_borrows(ast::Node* construct, ast::Node* item, ResolveScope& scope) {
    if (!records_borrows(scope) || !item) return;
    add_borrow_source_edges(scope.parent_fn_node, item, construct, false, -1);
}

void Resolver::record_constructor_borrows(ast::Node* construct, ZelStructMember* ctor, const array<ast::Node*>& args,
                                          ResolveScope& scope) {
    if (!records_borrows(scope) || !ctor || !ctor->node || ctor->node->type != ast::NodeType::FnDef) return;
    ast::Node* proto_node = ctor->node->data.fn_def->fn_proto;
    if (!proto_node || proto_node->type != ast::NodeType::FnProto) return;
    const ast::FnProto* proto = proto_node->data.fn_proto;
    if (!proto->copy_edge_summary_valid) return;
    for (int32_t position : proto->this_copy_edge_param_indices) {
        if (position < 0 || static_cast<size_t>(position) >= args.size()) continue;
        add_borrow_source_edges(scope.parent_fn_node, args[static_cast<size_t>(position)], construct, false, -1);
    }
}

void Resolver::record_projection_access(ast::Node* access, ZelType* type, ResolveScope& scope) {
    if (!records_borrows(scope) || !type_may_propagate_borrow_deps(*this, type)) return;
    ast::Node* projection = get_expr_projection_node(access, true);
    if (!projection) return;
    const ast::DotExpr* dot = access->data.dot_expr;
    ast::Node* source = dot->narrowed_var ? dot->narrowed_var : dot->effective_expr();
    const bool tuple = dot->resolved_dot_kind == DotKind::TupleField;
    seed_projection_node(scope.parent_fn_node, source, type, projection,
                         tuple ? static_cast<int>(dot->resolved_value) : -1,
                         tuple ? nullptr : dot->resolved_struct_member);
    scope.parent_fn_def()->copy_ref_edges(access, projection, false, -1);
}

void Resolver::record_call_borrows(ast::Node* call_node, ast::Node* decl, ResolveScope& scope) {
    ast::FnDef* fn = scope.parent_fn_def();
    if (!fn || !decl) return;
    const ast::FnCallExpr* call = call_node->data.fn_call_expr;
    // The copy annotation says the first argument holds what the second
    // borrows, whatever the unsafe code in between did.
    if (resolve_intrinsic_symbol(decl) == IntrinsicSymbol::AnnotateCopy && call->args.size() >= 2) {
        ast::Node* holder = unwrap_lifetime_copy_intrinsic_arg(call->args[0]);
        ast::Node* value = unwrap_lifetime_copy_intrinsic_arg(call->args[1]);
        ast::Node* root = find_root_decl(holder);
        if (root && value) add_borrow_source_edges(scope.parent_fn_node, value, root, false, -1);
    }
    if (scope.is_unsafe_block) return;
    // Arguments that must live for the whole program are checked as
    // terminals of their own.
    ast::Node* source = call->generated_fn ? call->generated_fn : decl;
    ast::Node* proto_node = nullptr;
    if (source->type == ast::NodeType::FnDef) proto_node = source->data.fn_def->fn_proto;
    if (source->type == ast::NodeType::GeneratedFn) proto_node = source->data.generated_fn->fn_proto;
    if (!proto_node || proto_node->type != ast::NodeType::FnProto) return;
    // A parameter's lifetime is the one its type carries, else the one it
    // was given as a borrowing value (`&'static int` and a lambda that must
    // live for ever alike).
    const ast::FnProto* proto = proto_node->data.fn_proto;
    const array<ast::Node*>& params = proto->params;
    const array<ZelLifetime*>& lifetimes = proto->resolved_param_lifetimes;
    const size_t count = std::min(params.size(), call->args.size());
    for (size_t i = 0; i < count; ++i) {
        ast::Node* param = params[i];
        ast::Node* arg = call->args[i];
        if (!param || !arg || param->type != ast::NodeType::ParamDecl) continue;
        ZelLifetime* lifetime = i < lifetimes.size() ? lifetimes[i] : nullptr;
        if (!lifetime) lifetime = param->data.param_decl->borrow_lifetime;
        if (!lifetime || lifetime->kind != LifetimeKind::Static) continue;
        const array<ast::Node*>* refs = fn->flow.ref_edges.get(arg);
        if (!refs || refs->empty()) continue;
        fn->add_terminal(arg);
        fn->flow.set_terminal_lifetime(arg, lifetime);
    }
}

}  // namespace zk
