// Moves and their sinks, temporary owners, destruction and cleanup lists.
//
// A moved value is sunk at the node that received it (a variable, the root
// of an assignment's target, a call, a return statement), which also takes
// over what the value borrowed. A value that needs destroying and has no
// place of its own (a call result, a construction) gets a generated "__tmp"
// owner that lives to the end of its statement.

#include <algorithm>
#include <vector>

#include "ast/children.h"
#include "context/context.h"
#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"

namespace zk {

// ---- Moves ------------------------------------------------------------------

ast::Node* Resolver::get_moved_expr(ast::Node* expr) {
    while (expr && expr->analysis.moved) {
        if (expr->type == ast::NodeType::ParenExpr) {
            expr = expr->data.child_expr;
        } else if (expr->type == ast::NodeType::CastExpr) {
            expr = expr->data.cast_expr->expr;
        } else if (expr->type == ast::NodeType::BinOpExpr && expr->data.bin_op_expr->op_type == TokenType::QUES &&
                   expr->data.bin_op_expr->op2 && expr->data.bin_op_expr->op2->analysis.moved) {
            expr = expr->data.bin_op_expr->op2;
        } else {
            break;
        }
    }
    return expr;
}

void Resolver::track_move_sink(ast::Node* parent_fn_node, ast::Node* expr, ZelType* expr_type, ast::Node* dest,
                               ZelType* dest_type) {
    if (!parent_fn_node || parent_fn_node->type != ast::NodeType::FnDef || !expr) return;
    ast::FnDef* fn = parent_fn_node->data.fn_def;

    ast::Node* sunk = nullptr;
    ast::Node* moved = get_moved_expr(expr);
    if (moved != expr && moved->resolved_outlet) {
        // A wrapper was looked through: the value's owner is what moves,
        // unless it is the destination itself.
        ast::Node* outlet = moved->resolved_outlet;
        ast::Node* outlet_root = find_root_decl(outlet);
        ast::Node* dest_root = dest ? find_root_decl(dest) : nullptr;
        if ((outlet_root ? outlet_root : outlet) != (dest_root ? dest_root : dest)) sunk = outlet;
    }
    if (!sunk && moved && moved->type == ast::NodeType::UnaryOpExpr) {
        const TokenType op = moved->data.unary_op_expr->op_type;
        ast::Node* operand = moved->data.unary_op_expr->op1;
        if ((op == TokenType::KW_MOVE || op == TokenType::MOVEREF) && !move_is_refused(operand)) {
            sunk = find_root_decl(operand);
        }
    }
    if (!sunk && expr->type == ast::NodeType::Identifier && expr_type && expr_type->kind == TypeKind::MoveRef &&
        dest_type && dest_type->kind == TypeKind::MoveRef) {
        // A `&move` variable handed on to a `&move` destination moves it.
        sunk = find_root_decl(expr);
    }
    if (!sunk || !dest) return;
    fn->add_sink_edge(sunk, dest, ast::SinkKind::Definite);
    if (dest != sunk) fn->copy_ref_edges(dest, sunk, false, -1);
}

// ---- Destruction ------------------------------------------------------------

namespace {

// Answers kept per struct and per enum. A type being asked about is marked
// in progress; a question that reaches it again answers "no" for it, so a
// type that contains itself (through an array) ends.
enum DestructionState : uint8_t { kUnknown = 0, kInProgress, kYes, kNo };

bool struct_laid_out(const ZelTypeStruct* record) {
    return record->resolve_status >= ResolveStatus::MemberTypesKnown;
}

bool enum_laid_out(const ZelTypeEnum* record) { return record->resolve_status >= ResolveStatus::MemberTypesKnown; }

}  // namespace

// Runs `compute` for a memoised record. A "no" reached through a record in
// progress is an assumption that holds only if that record ends as "no"
// too; such answers are kept aside until the outermost question is
// answered and then kept or forgotten with it.
template <typename Record, typename Compute>
bool Resolver::memo_destruction(pointer_map<Record, uint8_t>& memo, const Record* record, bool may_keep,
                                Compute&& compute) {
    uint8_t& state = memo[record];
    if (state == kYes) return true;
    if (state == kNo) return false;
    if (state == kInProgress) {
        ++m_destruction_cycle_hits;
        return false;
    }
    if (const bool* answered = m_destruction_this_question.get(record)) return *answered;
    state = kInProgress;
    const size_t hits_before = m_destruction_cycle_hits;
    const size_t pending_before = m_destruction_pending.size();
    ++m_destruction_depth;
    const bool result = compute();
    --m_destruction_depth;
    // A "no" that rests on a type not laid out yet may turn into a "yes"
    // once it is: such an answer is not kept, and neither is anything above it.
    bool settled = may_keep;
    for (size_t i = pending_before; settled && i < m_destruction_pending.size(); ++i) {
        if (!m_destruction_pending[i].record) settled = false;
    }
    // Within this question the answer stands, unless it rests on a record
    // still in progress, which may yet end the other way.
    if (m_destruction_depth > 0 && m_destruction_cycle_hits == hits_before) {
        m_destruction_this_question[record] = result;
    }
    // The slot may have moved while the fields were asked about.
    uint8_t& slot = memo[record];
    if (result) {
        slot = may_keep ? kYes : kUnknown;
    } else if (!settled) {
        slot = kUnknown;
        // The records above this one rest on it: an entry without a record
        // tells them so.
        if (m_destruction_depth > 0) m_destruction_pending.add(DestructionPending{nullptr, false});
    } else if (m_destruction_cycle_hits == hits_before) {
        slot = kNo;
    } else {
        slot = kUnknown;
        m_destruction_pending.add(DestructionPending{reinterpret_cast<const void*>(record),
                                                     std::is_same_v<Record, ZelTypeEnum>});
    }
    if (m_destruction_depth == 0) {
        // The outermost answer settles the assumptions: every record still in
        // progress below it ended as it did, unless something was unsettled.
        bool keep = !result;
        for (const DestructionPending& pending : m_destruction_pending) {
            if (!pending.record) keep = false;
        }
        if (keep) {
            for (const DestructionPending& pending : m_destruction_pending) {
                if (pending.is_enum) {
                    m_enum_destruction[static_cast<const ZelTypeEnum*>(pending.record)] = kNo;
                } else {
                    m_type_destruction[static_cast<const ZelType*>(pending.record)] = kNo;
                }
            }
        }
        m_destruction_pending.clear();
        m_destruction_this_question.clear();
        m_destruction_cycle_hits = 0;
    }
    return result;
}

bool Resolver::type_needs_destruction(ZelType* type) {
    // Wrappers that only pass the question on are followed in this loop.
    while (type) {
        switch (type->kind) {
            case TypeKind::String:
            case TypeKind::Any:
            case TypeKind::Placeholder:
            case TypeKind::MoveRef:
            case TypeKind::Array:
                return true;
            case TypeKind::Struct: {
                ZelTypeStruct* record = type->data.struct_;
                if (!record) return false;
                if (record->is_interface()) return true;
                return memo_destruction(m_type_destruction, static_cast<const ZelType*>(type),
                                        struct_laid_out(record), [&] {
                                            if (record->find_member("delete")) return true;
                                            for (ZelStructMember* field : record->fields) {
                                                if (type_needs_destruction(field->resolved_type)) return true;
                                            }
                                            return false;
                                        });
            }
            case TypeKind::FixedArray:
                type = type->get_elem();
                continue;
            case TypeKind::Optional:
                type = type->data.pointer->elem;
                continue;
            case TypeKind::Enum:
                return enum_needs_destruction(type);
            case TypeKind::EnumValue: {
                const ZelTypeEnumValue* value = type->data.enum_value;
                return value && value->enum_type && enum_needs_destruction(value->enum_type);
            }
            case TypeKind::Subtype: {
                const ZelTypeSubtype* subtype = type->data.subtype;
                if (subtype->final_type) {
                    type = subtype->final_type;
                    continue;
                }
                // The instance is not built yet: the generic type answers for now.
                if (m_destruction_depth > 0) m_destruction_pending.add(DestructionPending{nullptr, false});
                ZelType* generic = subtype->generic;
                if (!generic) return false;
                if (generic->kind == TypeKind::Struct) {
                    return generic->data.struct_ && generic->data.struct_->find_member("delete");
                }
                if (generic->kind == TypeKind::Enum) return enum_needs_destruction(generic);
                return false;
            }
            case TypeKind::FnLambda:
                type = type->data.fn_lambda->internal;
                continue;
            case TypeKind::Tuple:
                // Tuples are interned, so one answer serves every use; the
                // memo also keeps a tuple of tuples from being walked once
                // per path.
                return memo_destruction(m_type_destruction, static_cast<const ZelType*>(type), true, [&] {
                    for (ZelType* element : type->data.tuple->elements) {
                        if (type_needs_destruction(element)) return true;
                    }
                    return false;
                });
            default:
                return false;
        }
    }
    return false;
}

bool Resolver::enum_needs_destruction(ZelType* enum_type) {
    if (!enum_type) return false;
    if (enum_type->kind == TypeKind::Subtype) {
        const ZelTypeSubtype* subtype = enum_type->data.subtype;
        enum_type = subtype->final_type ? subtype->final_type : subtype->generic;
        if (!enum_type) return false;
    }
    if (enum_type->kind != TypeKind::Enum || !enum_type->data.enum_) return false;
    ZelTypeEnum* record = enum_type->data.enum_;
    return memo_destruction(m_enum_destruction, static_cast<const ZelTypeEnum*>(record), enum_laid_out(record), [&] {
        auto fields_need = [&](ZelType* struct_type) {
            if (!struct_type || struct_type->kind != TypeKind::Struct || !struct_type->data.struct_) return false;
            for (ZelStructMember* field : struct_type->data.struct_->fields) {
                if (type_needs_destruction(field->resolved_type)) return true;
            }
            return false;
        };
        if (fields_need(record->base_struct)) return true;
        for (ZelEnumVariant* variant : record->variants) {
            ZelType* value = variant->resolved_type;
            if (value && value->kind == TypeKind::EnumValue && fields_need(value->data.enum_value->variant_struct)) {
                return true;
            }
        }
        return false;
    });
}

bool Resolver::should_destroy(ast::Node* node, ZelType* type_override) {
    if (!node) return type_needs_destruction(type_override);
    if (node->module && node->module->kind == ast::ModuleKind::ZM && node->analysis.escaped) return false;
    return type_needs_destruction(type_override ? type_override : node_get_type(node));
}

// ---- Temporaries ------------------------------------------------------------

bool Resolver::should_move_temp_expr(ast::Node* expr, ZelType* type) {
    if (!expr || expr->analysis.moved || is_addressable(expr) || !should_destroy(expr, type)) return false;
    while (expr) {
        switch (expr->type) {
            case ast::NodeType::ParenExpr:
                expr = expr->data.child_expr;
                continue;
            case ast::NodeType::CastExpr:
                expr = expr->data.cast_expr->expr;
                continue;
            case ast::NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = expr->data.unary_op_expr;
                if (unary->is_suffix) return unary->op_type != TokenType::LNOT;
                switch (unary->op_type) {
                    case TokenType::KW_MOVE:
                    case TokenType::MUL:
                    case TokenType::AND:
                    case TokenType::MUTREF:
                    case TokenType::MOVEREF:
                        return false;
                    default:
                        return true;
                }
            }
            case ast::NodeType::DotExpr:
            case ast::NodeType::IndexExpr:
                return false;
            default:
                return true;
        }
    }
    return false;
}

void Resolver::mark_temp_moved_if_needed(ast::Node* expr, ZelType* type) {
    if (should_move_temp_expr(expr, type)) expr->analysis.moved = true;
}

namespace {

// Whether the value of `expr` is one that a temporary owner can hold: a
// value made by the expression itself rather than a place.
bool may_own_temporary(const ast::Node* expr) {
    switch (expr->type) {
        case ast::NodeType::Block:
        case ast::NodeType::IfExpr:
        case ast::NodeType::FnCallExpr:
        case ast::NodeType::ConstructExpr:
        case ast::NodeType::ParenExpr:
        case ast::NodeType::SwitchExpr:
        case ast::NodeType::TupleExpr:
            return true;
        case ast::NodeType::BinOpExpr:
            return expr->data.bin_op_expr->resolved_call && !is_assignment_op(expr->data.bin_op_expr->op_type);
        case ast::NodeType::UnaryOpExpr:
            return expr->data.unary_op_expr->resolved_call != nullptr;
        case ast::NodeType::TryExpr:
            return !expr->data.try_expr->catch_block;
        default:
            return false;
    }
}

}  // namespace

ast::Node* Resolver::ensure_temp_owner(ast::Node* expr, ZelType* expr_type, ResolveScope& scope,
                                       bool force_addressable) {
    if (!expr) return nullptr;
    if (!force_addressable && !may_own_temporary(expr)) return nullptr;
    if (is_addressable(expr)) return nullptr;
    if (expr->resolved_outlet) return expr->resolved_outlet;

    const bool needs_owner = force_addressable || !expr_type
                                 ? force_addressable || should_destroy(expr, expr_type)
                                 : expr_type->kind != TypeKind::MoveRef && should_destroy(expr, expr_type);
    ast::FnDef* fn = scope.parent_fn_def();
    if (!needs_owner || !scope.block || !fn) return nullptr;

    ast::Node* temp = get_dummy_var("__tmp", nullptr);
    temp->resolved_type = expr_type;
    temp->token = expr->token;
    temp->module = expr->module;
    temp->parent_fn = scope.parent_fn_node;
    temp->decl_order = fn->next_decl_order++;
    expr->resolved_outlet = temp;
    scope.block->stmt_temp_vars.add(temp);
    // A new owner cannot be listed yet: no search of the list is needed.
    scope.block->cleanup_vars.add(temp);
    if (should_destroy(temp, expr_type)) fn->has_cleanup = true;
    return temp;
}

// ---- Cleanup lists ----------------------------------------------------------

void Resolver::add_cleanup_var(ast::Block* block, ast::Node* var) {
    if (!block || !var) return;
    for (ast::Node* listed : block->cleanup_vars) {
        if (listed == var) return;
    }
    block->cleanup_vars.add(var);
}

void Resolver::add_fn_body_param_cleanups(ast::Node* fn_node, ast::Node* body) {
    if (!fn_node || !body || body->type != ast::NodeType::Block) return;
    ast::Node* proto = nullptr;
    if (fn_node->type == ast::NodeType::FnDef) {
        proto = fn_node->data.fn_def->fn_proto;
    } else if (fn_node->type == ast::NodeType::GeneratedFn) {
        proto = fn_node->data.generated_fn->fn_proto;
    }
    if (!proto || proto->type != ast::NodeType::FnProto) return;
    bool added = false;
    for (ast::Node* param : proto->data.fn_proto->params) {
        if (!param || param->analysis.is_capture() || !should_destroy(param, nullptr)) continue;
        add_cleanup_var(body->data.block, param);
        added = true;
    }
    if (added && fn_node->type == ast::NodeType::FnDef) fn_node->data.fn_def->has_cleanup = true;
}

// ---- Functions of a declaration ---------------------------------------------

namespace {

// The children of a node in source order, with its resolved replacement
// first. Types are not walked: no function is declared inside one. The
// functions an extern block declares have no body to check.
template <typename Visit>
void for_each_fn_child(ast::Node* node, Visit&& visit) {
    if (node->type == ast::NodeType::ExternDecl) return;
    ast::for_each_child(node, [&](ast::Node* child, ast::ChildRole role) {
        if (role != ast::ChildRole::Type) visit(child);
    });
}

}  // namespace

namespace {

// The walk of `collect_fn_nodes`, one declaration at a time. An explicit
// stack, children pushed in reverse, walks in pre-order without recursion;
// a node reached twice from one declaration (a replacement that wraps the
// node it replaces) is walked once. "Walked already" is not a hash set: the
// compilation context numbers its nodes from 1 without gaps, and a mark per
// number, told apart from earlier walks by a walk counter, answers it. A
// node without a number (made outside a context) uses a set.
class FnWalk {
public:
    explicit FnWalk(bool enter_every_body) : m_enter_every_body(enter_every_body) {}

    void walk(ast::Node* decl, array<ast::Node*>& out) {
        if (!decl) return;
        thread_local std::vector<uint32_t> marks;
        thread_local uint32_t walk = 0;
        if (++walk == 0) {
            std::fill(marks.begin(), marks.end(), 0);
            walk = 1;
        }
        if (m_unnumbered_seen.size() != 0) m_unnumbered_seen = pointer_map<ast::Node, bool>();
        m_stack.clear();
        m_stack.add(decl);
        while (!m_stack.empty()) {
            ast::Node* node = m_stack.last();
            m_stack.pop_back();
            if (node->id != 0) {
                if (node->id >= marks.size()) marks.resize(std::max<size_t>(node->id + 1, marks.size() * 2), 0);
                if (marks[node->id] == walk) continue;
                marks[node->id] = walk;
            } else {
                bool& visited = m_unnumbered_seen[node];
                if (visited) continue;
                visited = true;
            }
            if (node->type == ast::NodeType::FnDef) {
                out.add(node);
                // A body without a function in it adds nothing to the list,
                // and skipping it leaves no mark a later node depends on:
                // whatever it would have marked holds no function either.
                if (!m_enter_every_body && !node->data.fn_def->body_may_hold_fns) {
                    if (node->resolved_node) m_stack.add(node->resolved_node);
                    continue;
                }
            }
            m_children.clear();
            for_each_fn_child(node, [&](ast::Node* child) { m_children.add(child); });
            for (size_t i = m_children.size(); i-- > 0;) m_stack.add(m_children[i]);
        }
    }

private:
    bool m_enter_every_body;
    pointer_map<ast::Node, bool> m_unnumbered_seen;
    array<ast::Node*> m_stack;
    array<ast::Node*> m_children;
};

}  // namespace

void collect_fn_nodes_from_decl(ast::Node* decl, array<ast::Node*>& out) {
    FnWalk walk(true);
    walk.walk(decl, out);
}

void collect_fn_nodes(const array<ast::Node*>& decls, array<ast::Node*>& out, bool enter_every_body) {
    FnWalk walk(enter_every_body);
    for (ast::Node* decl : decls) walk.walk(decl, out);
}

}  // namespace zk
