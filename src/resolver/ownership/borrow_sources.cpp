// Which nodes an expression borrows from or copies, and the projection
// nodes that track tuple elements and struct fields one by one.

#include <algorithm>
#include <utility>

#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {

ast::Node* Resolver::find_root_decl(ast::Node* node) {
    // Walks down to the storage: through unary operators, member accesses
    // (their resolved form first), parentheses and indexing.
    while (node) {
        switch (node->type) {
            case ast::NodeType::ParamDecl:
            case ast::NodeType::VarDecl:
                return node;
            case ast::NodeType::UnaryOpExpr:
                node = node->data.unary_op_expr->op1;
                break;
            case ast::NodeType::Identifier:
                return node->data.identifier->kind == ast::IdentifierKind::Value ? node->data.identifier->decl : node;
            case ast::NodeType::DotExpr: {
                const ast::DotExpr* dot = node->data.dot_expr;
                node = dot->resolved_expr ? dot->resolved_expr : dot->expr;
                break;
            }
            case ast::NodeType::ParenExpr:
                node = node->data.child_expr;
                break;
            case ast::NodeType::IndexExpr:
                node = node->data.index_expr->expr;
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}
namespace {

// Whether the value of `expr` has a type that cannot hold a borrow, so that
// storing it hands nothing on. A span counts as holding one whatever its
// elements are: it views storage that is not its own. An expression
// without a type says nothing either way.
bool value_holds_no_borrow(Resolver& resolver, ast::Node* expr) {
    ZelType* type = expr->resolved_type;
    if (!type || type_may_propagate_borrow_deps(resolver, type)) return false;
    for (ZelType* value = Resolver::to_value_type(type); value; value = value->data.pointer->elem) {
        if (value->kind == TypeKind::Span) return false;
        if (value->kind != TypeKind::Optional) break;
    }
    return true;
}

ast::FnDef* fn_def_of(ast::Node* function) {
    return function && function->type == ast::NodeType::FnDef ? function->data.fn_def : nullptr;
}

bool is_data_field(const ZelStructMember* member) { return member && member->method_index < 0; }

// The node whose parts a member access reads: its narrowed variable, else
// the expression it was rewritten to, else the written receiver.
ast::Node* access_source(const ast::DotExpr* dot) {
    if (dot->narrowed_var) return dot->narrowed_var;
    return dot->resolved_expr ? dot->resolved_expr : dot->expr;
}

// The receiver of a method call, when the callee is a member access.
ast::Node* call_receiver(ast::Node* callee) {
    if (!callee || callee->type != ast::NodeType::DotExpr) return nullptr;
    return callee->data.dot_expr->effective_expr();
}

// Whether a member access reads one tuple element or one data field.
bool is_projection_access(const ast::Node* expr) {
    if (expr->type != ast::NodeType::DotExpr) return false;
    const ast::DotExpr* dot = expr->data.dot_expr;
    return dot->resolved_dot_kind == DotKind::TupleField || is_data_field(dot->resolved_struct_member);
}


bool has_edges(const ast::FlowState& flow, ast::Node* node) {
    const array<ast::Node*>* refs = flow.ref_edges.get(node);
    if (refs && !refs->empty()) return true;
    const array<ast::Node*>* copies = flow.copy_edges.get(node);
    return copies && !copies->empty();
}

// The prototype record of a function definition or generated function.
ast::FnProto* proto_of(ast::Node* decl) {
    if (!decl) return nullptr;
    ast::Node* proto = nullptr;
    if (decl->type == ast::NodeType::FnDef) {
        proto = decl->data.fn_def->fn_proto;
    } else if (decl->type == ast::NodeType::GeneratedFn) {
        proto = decl->data.generated_fn->fn_proto;
        if (!proto && decl->data.generated_fn->original_fn) return proto_of(decl->data.generated_fn->original_fn);
    }
    return proto && proto->type == ast::NodeType::FnProto ? proto->data.fn_proto : nullptr;
}

// The elements of a pointer-like type, an instance element compared by what
// it became.
ZelType* compared_elem(ZelType* type) {
    ZelType* elem = type && type->has_elem() ? type->get_elem() : nullptr;
    if (elem && elem->kind == TypeKind::Subtype && elem->data.subtype->final_type) {
        elem = elem->data.subtype->final_type;
    }
    return elem;
}

// Nested tuples and structs are seeded level by level. A value type that
// contains itself (only possible after an error) must not seed forever, nor
// one that contains itself twice seed an exponential number of parts: one
// seeding, nested parts included, makes at most this many.
constexpr uint32_t kProjectionSeedBudget = 4096;

}  // namespace

// Casts, try expressions and parentheses pass a value through unchanged.
ast::Node* skip_wrappers(ast::Node* expr) {
    while (expr) {
        if (expr->type == ast::NodeType::CastExpr) {
            expr = expr->data.cast_expr->expr;
        } else if (expr->type == ast::NodeType::TryExpr) {
            expr = expr->data.try_expr->expr;
        } else if (expr->type == ast::NodeType::ParenExpr) {
            expr = expr->data.child_expr;
        } else {
            break;
        }
    }
    return expr;
}

ast::Node* Resolver::find_projection_owner(ast::Node* node) {
    if (!node) return nullptr;
    // Every `this` names the same receiver; its parts belong to the function.
    auto is_this = [](const ast::Node* n) {
        return n->type == ast::NodeType::Identifier && n->data.identifier->kind == ast::IdentifierKind::This;
    };
    if (is_this(node)) return node->parent_fn ? node->parent_fn : node;
    if (ast::Node* root = find_root_decl(node)) {
        if (is_this(root) && root->parent_fn) return root->parent_fn;
        return root;
    }
    return node->resolved_outlet ? node->resolved_outlet : node;
}

ast::Node* Resolver::create_projection_node(ast::Node* owner, const std::string& name) {
    ast::Node* node = get_dummy_var(name, nullptr);
    node->module = owner->module;
    node->parent_fn = owner->parent_fn;
    node->token = owner->token;
    return node;
}

ast::Node* Resolver::get_tuple_projection_node(ast::Node* owner, int index, bool create) {
    if (!owner || index < 0) return nullptr;
    if (map<int, ast::Node*>* parts = m_tuple_projection_nodes.get(owner)) {
        if (ast::Node** found = parts->get(index)) return *found;
    }
    if (!create) return nullptr;
    ast::Node* node = create_projection_node(owner, fmt::format("__tuple_proj_{}", index));
    m_tuple_projection_nodes[owner][index] = node;
    return node;
}

ast::Node* Resolver::get_field_projection_node(ast::Node* owner, ZelStructMember* member, bool create) {
    if (!owner || !member || member->field_index < 0) return nullptr;
    if (map<ZelStructMember*, ast::Node*>* parts = m_field_projection_nodes.get(owner)) {
        if (ast::Node** found = parts->get(member)) return *found;
    }
    if (!create) return nullptr;
    ast::Node* node = create_projection_node(owner, "__field_proj_" + member->get_name());
    m_field_projection_nodes[owner][member] = node;
    return node;
}

ast::Node* Resolver::get_projection_node(ast::Node* owner, int index, ZelStructMember* member, bool create) {
    if (index >= 0) return get_tuple_projection_node(owner, index, create);
    if (member) return get_field_projection_node(owner, member, create);
    return nullptr;
}

ast::Node* Resolver::get_expr_projection_node(ast::Node* expr, bool create) {
    if (!expr || expr->type != ast::NodeType::DotExpr) return nullptr;
    const ast::DotExpr* dot = expr->data.dot_expr;
    ast::Node* owner = find_projection_owner(access_source(dot));
    if (dot->resolved_dot_kind == DotKind::TupleField) {
        return get_tuple_projection_node(owner, static_cast<int>(dot->resolved_value), create);
    }
    if (is_data_field(dot->resolved_struct_member)) {
        return get_field_projection_node(owner, dot->resolved_struct_member, create);
    }
    return nullptr;
}

void Resolver::add_borrow_source_edges(ast::Node* function, ast::Node* expr, ast::Node* target, bool is_ref,
                                       int64_t edge_offset) {
    ast::FnDef* fn = fn_def_of(function);
    if (!fn) return;
    // Casts and try expressions are followed in this loop; everything else
    // that recurses goes one level down the tree, which the parser bounds.
    while (expr) {
        // A rewritten expression (an operator call, say) stands for its
        // replacement. The chain is short; the bound only guards a cycle.
        for (int hops = 0; expr->resolved_node && expr->resolved_node != expr && hops < 64; ++hops) {
            expr = expr->resolved_node;
        }
        if (expr->type == ast::NodeType::DotExpr) {
            const ast::DotExpr* dot = expr->data.dot_expr;
            if (dot->resolved_dot_kind == DotKind::TupleField) {
                add_projection_source_edges(function, access_source(dot), expr->resolved_type, target, is_ref,
                                            static_cast<int>(dot->resolved_value), nullptr, edge_offset);
                return;
            }
            if (is_data_field(dot->resolved_struct_member)) {
                add_projection_source_edges(function, access_source(dot), expr->resolved_type, target, is_ref, -1,
                                            dot->resolved_struct_member, edge_offset);
                return;
            }
        }
        if (ast::Node* root = find_root_decl(expr)) {
            if (!target || target == root) return;
            if (is_ref) {
                fn->add_ref_edge(target, root, edge_offset);
                return;
            }
            // A value that cannot hold a borrow is a copy of the value, not
            // of what the place it was read from borrows: `*r` is an int, a
            // narrowed alias of such a value stands for the value.
            if (value_holds_no_borrow(*this, expr)) return;
            fn->copy_ref_edges(target, root, expr_can_fallback_to_borrow_source(expr), edge_offset);
            return;
        }
        const bool later = m_ctx->revision == Revision::Later;
        switch (expr->type) {
            case ast::NodeType::FnDef:
            case ast::NodeType::ConstructExpr:
            case ast::NodeType::TupleExpr:
                fn->copy_ref_edges(target, expr, false, edge_offset);
                return;
            case ast::NodeType::FnCallExpr:
                add_call_borrow_edges(function, expr->data.fn_call_expr, expr, target);
                return;
            case ast::NodeType::CastExpr:
                expr = expr->data.cast_expr->expr;
                continue;
            case ast::NodeType::TryExpr:
                expr = expr->data.try_expr->expr;
                continue;
            case ast::NodeType::SwitchExpr:
                for (ast::Node* arm : expr->data.switch_expr->cases) {
                    if (arm && arm->type == ast::NodeType::CaseExpr) {
                        add_borrow_source_edges(function, arm->data.case_expr->body, target, is_ref, edge_offset);
                    }
                }
                return;
            case ast::NodeType::ParenExpr:
                if (!later) return;
                expr = expr->data.child_expr;
                continue;
            case ast::NodeType::BinOpExpr: {
                const ast::BinOpExpr* bin = expr->data.bin_op_expr;
                if (!later || bin->op_type != TokenType::QUES) return;
                add_borrow_source_edges(function, bin->op1, target, is_ref, edge_offset);
                expr = bin->op2;
                continue;
            }
            case ast::NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = expr->data.unary_op_expr;
                if (!later || !unary->is_suffix || unary->op_type != TokenType::LNOT) return;
                expr = unary->resolved_call ? unary->resolved_call : unary->op1;
                continue;
            }
            default:
                // Literals and operators make values that borrow nothing.
                return;
        }
    }
}

void Resolver::add_projection_source_edges(ast::Node* function, ast::Node* expr, ZelType* projected_type,
                                           ast::Node* target, bool is_ref, int tuple_index,
                                           ZelStructMember* field_member, int64_t edge_offset) {
    ast::FnDef* fn = fn_def_of(function);
    expr = skip_wrappers(expr);
    if (!fn || !expr || !target) return;
    if (!is_ref && !type_may_propagate_borrow_deps(*this, projected_type)) return;

    // A part of a part: the access's own projection holds the nested one.
    if (is_projection_access(expr)) {
        const ast::DotExpr* dot = expr->data.dot_expr;
        ast::Node* projection = get_expr_projection_node(expr, false);
        if (!projection) {
            projection = get_expr_projection_node(expr, true);
            if (projection) {
                const bool tuple = dot->resolved_dot_kind == DotKind::TupleField;
                seed_projection_node(function, access_source(dot), expr->resolved_type, projection,
                                     tuple ? static_cast<int>(dot->resolved_value) : -1,
                                     tuple ? nullptr : dot->resolved_struct_member);
                if (projection != expr) fn->copy_ref_edges(expr, projection, false, -1);
            }
        }
        ast::Node* nested = get_projection_node(projection, tuple_index, field_member, false);
        if (is_ref) {
            fn->add_ref_edge(target, nested, edge_offset);
        } else if (nested && nested != target) {
            fn->copy_ref_edges(target, nested, false, edge_offset);
        }
        return;
    }

    if (is_ref) {
        if (ast::Node* root = find_root_decl(expr)) {
            fn->add_ref_edge(target, root, edge_offset);
            return;
        }
        if (expr->resolved_outlet) {
            fn->add_ref_edge(target, expr->resolved_outlet, edge_offset);
            return;
        }
    } else if (ast::Node* owner = find_projection_owner(expr)) {
        // The part already tracked on its own is the source.
        ast::Node* existing = get_projection_node(owner, tuple_index, field_member, false);
        if (existing && existing != target) {
            fn->copy_ref_edges(target, existing, false, edge_offset);
            return;
        }
        if (existing == target && has_edges(fn->flow, target)) return;
    }

    switch (expr->type) {
        case ast::NodeType::ConstructExpr: {
            if (!field_member) break;
            const ast::ConstructExpr* construct = expr->data.construct_expr;
            for (ast::Node* init_node : construct->field_inits) {
                const ast::FieldInitExpr* init = init_node->data.field_init_expr;
                if (init->resolved_field == field_member) {
                    add_borrow_source_edges(function, init->value, target, is_ref, -1);
                    return;
                }
            }
            ZelType* built = to_value_type(expr->resolved_type);
            if (built && built->kind == TypeKind::EnumValue) {
                // Positional items bind to the payload fields in order.
                const array<ZelStructMember*> payload = get_enum_payload_fields(built);
                for (size_t i = 0; i < payload.size() && i < construct->items.size(); ++i) {
                    if (payload[i] == field_member) {
                        add_borrow_source_edges(function, construct->items[i], target, is_ref, -1);
                        return;
                    }
                }
            }
            if (construct->spread_expr) {
                add_projection_source_edges(function, construct->spread_expr, projected_type, target, is_ref,
                                            tuple_index, field_member);
            }
            return;
        }
        case ast::NodeType::TupleExpr: {
            if (tuple_index < 0) break;
            const array<ast::Node*>& items = expr->data.tuple_expr->items;
            if (static_cast<size_t>(tuple_index) < items.size()) {
                add_borrow_source_edges(function, items[static_cast<size_t>(tuple_index)], target, is_ref, -1);
            }
            return;
        }
        case ast::NodeType::FnCallExpr: {
            const ast::FnProto* summary = get_call_effect_proto(expr);
            const int64_t index = tuple_index >= 0 ? tuple_index : field_member ? field_member->field_index : -1;
            if (!summary || !summary->copy_edge_summary_valid || index < 0) break;
            const ast::FnProto::ProjectionCopySummary* entry = nullptr;
            for (const ast::FnProto::ProjectionCopySummary& candidate : summary->return_projection_copy_summaries) {
                if (candidate.index == index) {
                    entry = &candidate;
                    break;
                }
            }
            if (!entry) break;
            const ast::FnCallExpr* call = expr->data.fn_call_expr;
            if (entry->from_this) {
                if (ast::Node* receiver = call_receiver(call->fn_ref_expr)) {
                    add_borrow_source_edges(function, receiver, target, is_ref, -1);
                }
            }
            for (int32_t position : entry->param_indices) {
                if (position < 0 || static_cast<size_t>(position) >= call->args.size()) continue;
                add_borrow_source_edges(function, call->args[static_cast<size_t>(position)], target, is_ref, -1);
            }
            return;
        }
        default:
            break;
    }

    ast::Node* root = find_root_decl(expr);
    if (!root || is_ref) {
        add_borrow_source_edges(function, expr, target, is_ref, -1);
    } else if (target != root) {
        fn->copy_ref_edges(target, root, expr_can_fallback_to_borrow_source(expr), -1);
    }
}

void Resolver::copy_projection_summaries(ast::Node* function, ast::Node* expr, ast::Node* target,
                                         ZelType* target_type) {
    if (!target || !target_type || !expr || target == find_projection_owner(expr)) return;
    ZelType* value = to_value_type(target_type);
    if (!value) return;
    if (value->kind == TypeKind::Tuple) {
        const TypeList& elements = value->data.tuple->elements;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (!type_may_propagate_borrow_deps(*this, elements[i])) continue;
            const int index = static_cast<int>(i);
            seed_projection_node(function, expr, elements[i], get_tuple_projection_node(target, index, true), index,
                                 nullptr);
        }
        return;
    }
    // Only types that are structs by value: a reference to a struct is one
    // borrow, and arrays, spans and strings are not taken apart by field.
    switch (value->kind) {
        case TypeKind::Struct:
        case TypeKind::Subtype:
        case TypeKind::Enum:
        case TypeKind::EnumValue:
            break;
        default:
            return;
    }
    ZelTypeStruct* record = resolve_struct_type(value);
    if (!record) return;
    for (ZelStructMember* field : record->fields) {
        if (field->is_promoted()) continue;
        ZelType* field_type = to_value_type(field->resolved_type);
        if (!type_may_propagate_borrow_deps(*this, field_type)) continue;
        seed_projection_node(function, expr, field_type, get_field_projection_node(target, field, true), -1, field);
    }
}

void Resolver::seed_projection_node(ast::Node* function, ast::Node* source, ZelType* projection_type,
                                    ast::Node* projection, int tuple_index, ZelStructMember* field_member) {
    if (!projection) return;
    if (m_projection_seed_depth == 0) m_projection_seed_budget = kProjectionSeedBudget;
    if (m_projection_seed_budget == 0) return;
    --m_projection_seed_budget;
    ++m_projection_seed_depth;
    add_projection_source_edges(function, source, projection_type, projection, false, tuple_index, field_member);
    copy_projection_summaries(function, source, projection, projection_type);
    --m_projection_seed_depth;
}

void Resolver::add_call_borrow_edges(ast::Node* function, ast::FnCallExpr* call, ast::Node* call_node,
                                     ast::Node* target) {
    ast::FnDef* fn = fn_def_of(function);
    if (!fn || !call) return;
    ast::Node* callee = call->fn_ref_expr;
    ast::Node* decl = call->generated_fn;
    if (!decl && callee) {
        if (callee->type == ast::NodeType::Identifier) decl = callee->data.identifier->decl;
        if (callee->type == ast::NodeType::DotExpr) decl = callee->data.dot_expr->resolved_decl;
    }

    ZelLifetime* ret_lt = nullptr;
    bool conservative = false;
    const array<ZelLifetime*>* decl_lts = nullptr;  // a known function's parameter lifetimes
    const TypeList* value_params = nullptr;         // a function value's parameter types
    if (decl && (decl->type == ast::NodeType::FnDef || decl->type == ast::NodeType::GeneratedFn)) {
        ast::FnProto* proto = proto_of(decl);
        if (!proto) return;
        const ast::FnProto* summary = get_call_effect_proto(call_node);
        const int64_t call_edge_offset = call_node->token ? call_node->token->pos.offset + 1 : -1;
        decl_lts = &proto->resolved_param_lifetimes;
        ret_lt = proto->resolved_return_lifetime;
        ast::Node* receiver = call_receiver(callee);
        // A result that lives as long as the receiver borrows the receiver.
        if (ret_lt && ret_lt->kind == LifetimeKind::This && receiver) {
            add_borrow_source_edges(function, receiver, target, true, call_edge_offset);
        }
        if (summary && summary->copy_edge_summary_valid) {
            if (summary->return_copy_edge_from_this && receiver) {
                add_borrow_source_edges(function, receiver, target, false, call_edge_offset);
            }
            for (int32_t position : summary->return_copy_edge_param_indices) {
                if (position < 0 || static_cast<size_t>(position) >= call->args.size()) continue;
                add_borrow_source_edges(function, call->args[static_cast<size_t>(position)], target, false,
                                        call_edge_offset);
            }
        }
    } else {
        ZelType* type = callee ? to_value_type(callee->resolved_type) : nullptr;
        if (type && type->kind == TypeKind::FnLambda) type = type->data.fn_lambda->fn;
        if (!type || type->kind != TypeKind::Fn) return;
        const ZelTypeFn* fn_type = type->data.fn;
        ret_lt = get_first_ref_lifetime(fn_type->return_type);
        // A function value says nothing about where its result comes from:
        // any argument may flow into a result that can hold borrows.
        if (!ret_lt) conservative = type_may_propagate_borrow_deps(*this, fn_type->return_type);
        value_params = &fn_type->params;
    }

    const size_t param_count = decl_lts ? decl_lts->size() : value_params->size();
    auto param_lifetime = [&](size_t i) -> ZelLifetime* {
        return decl_lts ? (*decl_lts)[i] : get_first_ref_lifetime((*value_params)[i]);
    };
    const size_t count = std::min(call->args.size(), param_count);
    for (size_t i = 0; i < count; ++i) {
        ast::Node* arg = call->args[i];
        ZelLifetime* lt = param_lifetime(i);
        if (!arg || !lt || lt->kind != LifetimeKind::Static) continue;
        const array<ast::Node*>* refs = fn->flow.ref_edges.get(arg);
        if (!refs || refs->empty()) continue;
        fn->add_terminal(arg);
        fn->flow.set_terminal_lifetime(arg, lt);
    }
    if (!ret_lt && !conservative) return;
    for (size_t i = 0; i < count; ++i) {
        ast::Node* arg = call->args[i];
        ZelLifetime* lt = param_lifetime(i);
        if (!arg) continue;
        if (lt && lt->kind != LifetimeKind::Static && (lt == ret_lt || lifetime_outlives(lt, ret_lt))) {
            add_borrow_source_edges(function, arg, target, true, -1);
        } else if (!lt && conservative) {
            add_borrow_source_edges(function, arg, target, false, -1);
        }
    }
}

bool expr_creates_direct_borrow(Resolver& resolver, ast::Node* expr, ZelType* from_type, ZelType* to_type,
                                const ResolveScope* scope) {
    if (!expr || !to_type || !to_type->is_borrow_reference()) return false;
    while (expr && expr->type == ast::NodeType::TryExpr) expr = expr->data.try_expr->expr;
    if (!expr) return false;
    if (expr->type == ast::NodeType::CastExpr) {
        const ast::Node* operand = expr->data.cast_expr->expr;
        const ZelType* operand_type = operand ? operand->resolved_type : nullptr;
        if (operand_type && operand_type->kind == TypeKind::MoveRef && expr->resolved_type &&
            expr->resolved_type->is_borrow_reference()) {
            return true;
        }
    }
    if (expr->type == ast::NodeType::UnaryOpExpr && !expr->data.unary_op_expr->is_suffix) {
        const TokenType op = expr->data.unary_op_expr->op_type;
        if (op == TokenType::AND || op == TokenType::MUTREF) return true;
    }
    if (from_type && from_type->kind == TypeKind::MoveRef) {
        return allows_move_ref_borrow_coercion(resolver, expr, from_type, to_type, scope);
    }
    return false;
}

bool allows_move_ref_borrow_coercion(Resolver& resolver, ast::Node* value, ZelType* from_type, ZelType* to_type,
                                     const ResolveScope* scope) {
    ZelType* from_elem = compared_elem(from_type);
    ZelType* to_elem = compared_elem(to_type);
    if (!from_elem || !to_elem || !resolver.is_same_type(from_elem, to_elem)) return false;
    if (scope && scope->is_unsafe_block) return true;
    const ast::Module* module = scope && scope->module ? scope->module : value ? value->module : nullptr;
    return module && module->kind == ast::ModuleKind::ZM;
}

bool expr_can_fallback_to_borrow_source(ast::Node* expr) {
    if (!expr) return false;
    if (expr->resolved_type && expr->resolved_type->is_borrow_reference()) return true;
    if (expr->type != ast::NodeType::ParamDecl) return false;
    return get_first_ref_lifetime(expr->resolved_type) != nullptr || expr->data.param_decl->borrow_lifetime;
}

ast::Node* unwrap_lifetime_copy_intrinsic_arg(ast::Node* expr) {
    while (expr) {
        if (expr->type == ast::NodeType::UnaryOpExpr) {
            const ast::UnaryOpExpr* unary = expr->data.unary_op_expr;
            const TokenType op = unary->op_type;
            if (unary->is_suffix || (op != TokenType::AND && op != TokenType::MUTREF && op != TokenType::MOVEREF)) {
                break;
            }
            expr = unary->op1;
            continue;
        }
        ast::Node* inner = skip_wrappers(expr);
        if (inner == expr) break;
        expr = inner;
    }
    return expr;
}

namespace {

// Scratch of the leaf walk, kept per thread: a stack and a visited table
// stamped with the walk's number, so a walk allocates nothing once the
// tables have grown to the size of the graphs seen.
struct LeafWalk {
    array<ast::Node*> stack;
    pointer_map<ast::Node, uint32_t> stamps;
    uint32_t walk = 0;

    // Starts a walk; the table is replaced when it has grown large (its
    // keys are nodes of requests long gone) or the numbers wrap.
    void begin() {
        stack.clear();
        if (++walk == 0 || stamps.size() > (1u << 16)) {
            stamps = pointer_map<ast::Node, uint32_t>();
            walk = 1;
        }
    }
    // True the first time a node is seen in this walk.
    bool visit(ast::Node* node) {
        uint32_t& stamp = stamps[node];
        if (stamp == walk) return false;
        stamp = walk;
        return true;
    }
};

void add_unique(array<ast::Node*>& out, ast::Node* node) {
    if (std::find(out.begin(), out.end(), node) == out.end()) out.add(node);
}

// The ref edges of `node` from its first live one on, or null for none.
std::pair<ast::Node* const*, ast::Node* const*> live_edges(const ast::FlowState& flow, ast::Node* node) {
    const array<ast::Node*>* refs = flow.ref_edges.get(node);
    const uint64_t first = flow.current_edge_offset(node);
    if (!refs || first >= refs->size()) return {nullptr, nullptr};
    return {refs->data() + first, refs->data() + refs->size()};
}

}  // namespace

void append_leaf_borrow_roots(const ast::FlowState& flow, ast::Node* source, array<ast::Node*>& out,
                              bool fallback_to_source) {
    auto [first, last] = live_edges(flow, source);
    if (!first) {
        if (fallback_to_source && source) add_unique(out, source);
        return;
    }
    thread_local LeafWalk walk;
    walk.begin();
    // What `out` holds already is not added again: those are leaves of this
    // flow too (nodes without live edges), so marking them seen is enough.
    for (ast::Node* known : out) walk.visit(known);
    walk.visit(source);
    for (auto it = last; it != first;) walk.stack.add(*--it);
    while (!walk.stack.empty()) {
        ast::Node* node = walk.stack.pop();
        if (!walk.visit(node)) continue;
        auto [from, to] = live_edges(flow, node);
        if (!from) {
            out.add(node);
            continue;
        }
        for (auto it = to; it != from;) walk.stack.add(*--it);
    }
}

void collect_expr_borrow_roots(Resolver& resolver, const ast::FlowState& flow, ast::Node* expr,
                               array<ast::Node*>& out) {
    expr = skip_wrappers(expr);
    if (!expr) return;
    if (ast::Node* root = resolver.find_root_decl(expr)) {
        append_leaf_borrow_roots(flow, root, out, true);
        return;
    }
    append_leaf_borrow_roots(flow, expr, out, false);
}

}  // namespace zk
