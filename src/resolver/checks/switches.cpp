// `switch` expressions. A value switch compares its subject with the values
// of each arm's clauses (integers, booleans, bytes, runes and enum values by
// their discriminator; a bare variant name stands for the variant of the
// subject's enum); an arm with one variant clause narrows the subject to
// that variant and may bind its payload. A type switch over a reference to
// an interface has types as clauses. Each arm starts from the function's
// flow before the switch; the arms' changes are joined after it.
//
// Nested switches recurse through `case_switch_expr` and the arm helpers,
// so the kept arm changes live on the heap and diagnostics with type texts are
// built in the reporting helpers, out of these frames.

#include <memory>
#include <vector>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

// A subject whose type failed, also behind a reference (`&unknown`).
bool is_unknown(const ZelType* type) { return !type || holds_unknown(type); }

bool is_pointer_kind(TypeKind kind) {
    return kind == TypeKind::Pointer || kind == TypeKind::Reference || kind == TypeKind::MutRef ||
           kind == TypeKind::MoveRef;
}

bool is_place(const ast::Node* node) {
    return node && (node->type == ast::NodeType::Identifier || node->type == ast::NodeType::DotExpr);
}

// The enum behind a type when it is a complete enum. One whose
// discriminator was rejected has no comparison type: its values fit
// whatever they are compared with, as the error is reported already.
ZelType* subject_enum(Resolver& resolver, ZelType* type) {
    ZelType* found = type ? resolver.get_enum_type(type) : nullptr;
    return found && found->kind == TypeKind::Enum ? found : nullptr;
}

ZelType* comparator_of(Resolver& resolver, ZelType* type, ResolveScope& scope) {
    if (is_unknown(type)) return nullptr;
    if (ZelType* found = subject_enum(resolver, type); found && !found->data.enum_->base_value_type) return nullptr;
    ZelType* comparator = resolver.resolve_comparator(type, &scope);
    return is_unknown(comparator) ? nullptr : comparator;
}

bool is_switchable_comparator(const ZelType* type) {
    return type->kind == TypeKind::Int || type->kind == TypeKind::Bool || type->kind == TypeKind::Byte ||
           type->kind == TypeKind::Rune;
}

// The node whose value an arm gives: its body's trailing expression, else
// the body.
ast::Node* arm_value_node(ast::Node* body) {
    if (body->type == ast::NodeType::Block && body->data.block->return_expr) return body->data.block->return_expr;
    return body;
}

// The type an arm gives: none when its trailing expression got none or
// could not be read (an arm whose "=>" and value are still to be typed):
// its fault is reported already, so it fits whatever the switch gives.
ZelType* arm_type(ast::Node* trailing, ZelType* type) {
    if (trailing && trailing->type == ast::NodeType::Error) return nullptr;
    return trailing && !Resolver::node_get_type(trailing) ? nullptr : type;
}

// A synthetic variable of an arm's body: kept by the body and visible by
// name to the code inside it.
void add_to_body(ast::Node* body, ast::Node* var) {
    if (!body || body->type != ast::NodeType::Block || !var) return;
    ast::Block* block = body->data.block;
    block->implicit_vars.add(var);
    if (block->scope) block->scope->put(var->name, var);
}

// The variant a clause names when it belongs to the subject's enum; its
// 1-based position, or 0.
int32_t covered_variant(Resolver& resolver, ast::Node* clause, ZelType* enum_root) {
    ZelType* type = clause ? Resolver::node_get_type(clause) : nullptr;
    if (!type || type->kind != TypeKind::EnumValue || !type->data.enum_value->member) return 0;
    if (resolver.get_enum_root(type) != enum_root) return 0;
    return type->data.enum_value->member->index;
}

// The names a payload pattern binds take the types of the payload fields
// they name: by position in a tuple pattern, by field name in a struct
// pattern. Nested patterns, and fields the payload does not have, are left
// to the destructuring check.
void bind_payload_names(Resolver& resolver, ast::Node* pattern, ZelType* variant_type, ast::Block* body) {
    if (!pattern || pattern->type != ast::NodeType::DestructureDecl || !body || !body->scope) return;
    ZelType* payload = variant_type->data.enum_value->variant_struct;
    ZelTypeStruct* record = payload && payload->kind == TypeKind::Struct ? payload->data.struct_ : nullptr;
    if (!record) return;
    ast::DestructureDecl* data = pattern->data.destructure_decl;
    int32_t position = 0;
    for (ast::Node* field_node : data->fields) {
        ast::DestructureField* field = field_node->data.destructure_field;
        const int32_t index = position++;
        if (field->nested || field->is_rest || !field->binding_name) continue;
        ZelStructMember* member = data->is_tuple ? record->find_member(std::to_string(index))
                                  : field->field_name ? record->find_member(field->field_name->get_name())
                                                      : nullptr;
        if (!member || !member->resolved_type) continue;
        ast::Node* var = body->scope->find_one(field->binding_name->get_name(), false);
        if (!var || var->type != ast::NodeType::VarDecl || var->data.var_decl->identifier != field->binding_name) {
            continue;
        }
        ZelType* type = member->resolved_type;
        if (field->sigil == ast::SigilKind::Reference) type = resolver.get_pointer_type(type, TypeKind::Reference);
        if (field->sigil == ast::SigilKind::MutRef) type = resolver.get_pointer_type(type, TypeKind::MutRef);
        field->resolved_field = member;
        var->resolved_type = type;
        if (!var->data.var_decl->initialized_at) var->data.var_decl->initialized_at = pattern;
    }
}

// A pattern whose arm cannot bind it still declares its names: resolved
// without a source, they stand for values of no known type.
void settle_unbound_pattern(Resolver& resolver, ast::Node* pattern, ast::Node* body, ResolveScope& scope) {
    if (!pattern || !body || body->type != ast::NodeType::Block) return;
    ResolveScope pattern_scope = scope.set_block(body->data.block);
    resolver.resolve(pattern, pattern_scope, 0);
}

// Whether the switch covers every variant of its subject's enum: each
// variant counts once, however many clauses name it.
class VariantCoverage {
public:
    explicit VariantCoverage(ZelType* enum_type)
        : m_count(enum_type ? enum_type->data.enum_->variants.size() : 0), m_seen(m_count, false) {}

    void add(int32_t index) {
        if (index < 1 || static_cast<size_t>(index) > m_count || m_seen[index - 1]) return;
        m_seen[index - 1] = true;
        ++m_covered;
    }
    bool complete() const { return m_count > 0 && m_covered >= m_count; }

private:
    size_t m_count;
    std::vector<bool> m_seen;
    size_t m_covered = 0;
};

// The arms' flows: the flow before them is marked, each arm's changes are
// kept, and they are joined after the last arm.
class ArmFlows {
public:
    explicit ArmFlows(ast::FnDef* fn) : m_fn(fn) {
        if (fn) m_mark = fn->flow.open_branch();
    }
    ~ArmFlows() {
        if (m_fn && !m_joined) m_fn->flow.close_branch(m_mark);
    }
    ArmFlows(const ArmFlows&) = delete;
    ArmFlows& operator=(const ArmFlows&) = delete;

    // Each arm starts from the flow before the switch (what its clauses
    // and the arm before it changed is dropped).
    void begin_arm() {
        if (m_fn) drop_arm();
        m_arm_leaves = false;
    }
    void end_arm(bool terminates) {
        m_arm_leaves = terminates;
        if (terminates) return;
        m_all_terminate = false;
        if (m_fn) m_kept.push_back(m_fn->flow.capture(m_mark));
    }
    void join(bool exhaustive) {
        if (!m_fn) return;
        m_joined = true;
        ast::FlowState& flow = m_fn->flow;
        // Every path leaves through an arm that cannot fall through: the
        // code after the switch is reached from none of them, and the flow
        // stays as the last arm left it.
        if (!(exhaustive && m_all_terminate)) {
            drop_arm();
            std::vector<const ast::FlowDelta*> sources;
            sources.reserve(m_kept.size() + 1);
            for (const ast::FlowDelta& kept : m_kept) sources.push_back(&kept);
            // The path on which no arm runs.
            if (!sources.empty() && !exhaustive) sources.push_back(nullptr);
            flow.join(sources);
        }
        flow.close_branch(m_mark);
    }

private:
    // Takes the last arm's changes back out: a kept arm's come back with
    // the join, an arm that cannot fall through leaves them to the
    // function's summaries only.
    void drop_arm() {
        if (m_arm_leaves) {
            m_fn->flow.drop_exit_path(m_mark);
        } else {
            m_fn->flow.reset_to(m_mark);
        }
    }

    ast::FnDef* m_fn;
    ast::FlowMark m_mark;
    std::vector<ast::FlowDelta> m_kept;
    bool m_all_terminate = true;
    bool m_joined = false;
    bool m_arm_leaves = false;
};

// Checks one arm's body on its own flow and folds its value into the type of
// the switch: the first arm that gives a type sets it, every later arm must
// fit it. `void_sets` tells whether a first arm without a value sets the
// type too (type switches) or leaves it to a later arm (value switches);
// `missing_value_reported` that an arm without a value was reported at the
// switch.
[[gnu::noinline]] ZelType* check_arm_body(Resolver& resolver, ast::Node* arm, ArmFlows& flows, ZelType* ret_type,
                                          ResolveScope& scope, bool void_sets, bool missing_value_reported) {
    ast::CaseExpr* c = arm->data.case_expr;
    flows.begin_arm();
    ast::Node* trailing = c->body && c->body->type == ast::NodeType::Block ? c->body->data.block->return_expr
                                                                           : nullptr;
    ZelType* case_type = arm_type(trailing, resolver.resolve(arm, scope, 0));
    flows.end_arm(c->body && resolver.always_terminates(c->body));

    if (!ret_type) return void_sets || (case_type && case_type->kind != TypeKind::Void) ? case_type : nullptr;
    if (!case_type || !c->body) return ret_type;
    // An arm's block without a value in a switch used as one: said at the
    // switch.
    if (missing_value_reported && !trailing && c->body->type == ast::NodeType::Block &&
        case_type->kind == TypeKind::Void) {
        return ret_type;
    }
    ZelType* result = resolver.resolve_common_value_type(ret_type, case_type, scope.value_type);
    resolver.check_assignment(arm_value_node(c->body), case_type, result, &scope, false);
    arm->resolved_type = result;
    return result;
}

}  // namespace

ZelType* Resolver::case_case_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    return resolve(node->data.case_expr->body, scope, 0);
}

ZelType* Resolver::case_switch_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::SwitchExpr* data = node->data.switch_expr;
    if (scope.move_outlet) {
        // The switch's value is moved into the outlet.
        node->resolved_outlet = scope.move_outlet;
        node->analysis.moved = true;
    }
    // The subject is compared, not moved into the outlet, and expects no type.
    ZelType* expr_type = nullptr;
    {
        ResolveScope subject_scope = scope.set_value_type(nullptr).set_move_outlet(nullptr);
        expr_type = resolve(data->expr, subject_scope, 0);
    }
    ensure_temp_owner(data->expr, expr_type, scope, false);
    if (!expr_type) return nullptr;
    if (data->subject_being_typed) expr_type = create_type(TypeKind::Unknown);
    // A switch still being typed (no subject yet, no arms): its value is
    // not known, not void.
    if (is_unknown(expr_type) && data->cases.empty()) return expr_type;
    if (data->is_type_switch) return resolve_type_switch(node, expr_type, scope);
    return resolve_value_switch(node, expr_type, scope);
}

[[gnu::noinline]] ZelType* Resolver::resolve_value_switch(ast::Node* node, ZelType* expr_type, ResolveScope& scope) {
    ast::SwitchExpr* data = node->data.switch_expr;
    ZelType* expr_comparator = comparator_of(*this, expr_type, scope);
    ZelType* enum_type = subject_enum(*this, expr_type);
    ZelType* enum_root = enum_type ? get_enum_root(expr_type) : nullptr;

    ArmFlows flows(scope.parent_fn_def());
    VariantCoverage coverage(enum_type);
    ZelType* ret_type = scope.value_type && scope.value_type->kind != TypeKind::Any ? scope.value_type : nullptr;
    bool has_else = false;
    bool clause_failed = false;

    for (ast::Node* arm : data->cases) {
        if (!arm) continue;
        ast::CaseExpr* c = arm->data.case_expr;
        if (c->is_else) {
            has_else = true;
        } else {
            check_switch_clauses(arm, expr_type, expr_comparator, scope);
            for (ast::Node* clause : c->clauses) {
                if (clause && is_unknown(node_get_type(clause))) clause_failed = true;
            }
            if (enum_root) {
                for (ast::Node* clause : c->clauses) coverage.add(covered_variant(*this, clause, enum_root));
            }
            bind_switch_arm(node, arm, expr_type, scope);
        }

        ret_type = check_arm_body(*this, arm, flows, ret_type, scope, false, data->missing_value_reported);
    }

    // Nothing can be known missing from a subject whose type failed, nor
    // where an arm's clause failed (a variant's name being typed), nor
    // while more arms may come (the switch's "}" is missing).
    const bool exhaustive = has_else || coverage.complete() || is_unknown(expr_type) || clause_failed;
    if (!exhaustive && !data->arms_left_open && ret_type && ret_type->kind != TypeKind::Void) {
        report_plain(node, errors::SWITCH_EXPR_MUST_HAVE_ELSE);
    }
    flows.join(exhaustive);
    return ret_type ? ret_type : m_ctx->system_types.void_;
}

[[gnu::noinline]] void Resolver::check_switch_clauses(ast::Node* arm, ZelType* expr_type, ZelType* expr_comparator,
                                                      ResolveScope& scope) {
    // A clause is compared with the subject, never moved anywhere.
    ResolveScope clause_scope = scope.set_value_type(expr_type).set_move_outlet(nullptr);
    for (ast::Node* clause : arm->data.case_expr->clauses) {
        if (!clause) continue;
        if (clause->type == ast::NodeType::Identifier) {
            // A bare name of one of the subject's variants means that
            // variant, unless resolving it finds it means something else.
            const std::string& name = clause->name.empty() && clause->token ? clause->token->str : clause->name;
            ast::Identifier* id = clause->data.identifier;
            if (ZelEnumVariant* variant = find_expected_enum_variant(name, expr_type)) {
                id->decl = variant->node;
                id->kind = ast::IdentifierKind::Value;
                id->decl_is_provisional = true;
            } else if (!id->decl && is_unknown(expr_type)) {
                // Most likely a variant of the subject, whose own failure was
                // reported: not a second fault.
                clause->resolved_type = create_type(TypeKind::Unknown);
                continue;
            }
        }
        ZelType* clause_type = resolve(clause, clause_scope, 0);

        if (clause->type == ast::NodeType::DotExpr) {
            // Whether `Enum.Variant` could be written as the bare variant.
            ast::DotExpr* dot = clause->data.dot_expr;
            ast::Node* decl = dot->resolved_decl;
            if (decl && decl->type == ast::NodeType::EnumVariant && dot->field) {
                const std::string name = dot->field->get_name();
                ZelEnumVariant* expected = find_expected_enum_variant(name, expr_type);
                if (expected && expected->node == decl) {
                    dot->resolved_can_shorthand = true;
                    dot->resolved_shorthand_is_ambiguous = is_contextual_resolution_ambiguous(name, decl, clause_scope);
                }
            }
        }

        ZelType* clause_comparator = comparator_of(*this, clause_type, scope);
        if (!clause_comparator || !expr_comparator) continue;
        check_assignment(clause, clause_comparator, expr_comparator, &scope, false);
        if (!is_switchable_comparator(clause_comparator)) report_types(clause, errors::INVALID_SWITCH_TYPE, clause_type);
    }
}

[[gnu::noinline]] void Resolver::bind_switch_arm(ast::Node* node, ast::Node* arm, ZelType* expr_type,
                                                 ResolveScope& scope) {
    ast::CaseExpr* c = arm->data.case_expr;
    ast::Node* pattern = c->destructure_pattern;
    ast::Node* subject = node->data.switch_expr->expr;
    ast::Node* body = c->body;

    if (c->clauses.size() != 1) {
        if (pattern) {
            report_plain(pattern, errors::SWITCH_PATTERN_NEEDS_ONE_CLAUSE);
            settle_unbound_pattern(*this, pattern, body, scope);
        }
        return;
    }
    if (!subject_enum(*this, expr_type)) {
        if (pattern) {
            if (!is_unknown(expr_type)) report_plain(pattern, errors::SWITCH_PATTERN_NEEDS_ENUM);
            settle_unbound_pattern(*this, pattern, body, scope);
        }
        return;
    }
    ast::Node* clause = c->clauses[0];
    ZelType* clause_type = clause ? node_get_type(clause) : nullptr;
    if (!clause_type || clause_type->kind != TypeKind::EnumValue || !clause_type->data.enum_value->member) {
        if (pattern) {
            // A clause without a type was reported where it failed.
            if (!is_unknown(clause_type)) report_plain(pattern, errors::SWITCH_PATTERN_NEEDS_VARIANT);
            settle_unbound_pattern(*this, pattern, body, scope);
        }
        // A variant that failed (its name misspelt) would narrow the subject
        // to what is unknown: its members in the arm are no second fault.
        if (clause_type && clause_type->kind == TypeKind::Unknown && is_place(subject) && subject_enum(*this, expr_type)) {
            add_to_body(body, create_narrowed_var(subject, node, scope, clause_type));
        }
        return;
    }
    if (!is_place(subject)) {
        if (pattern) {
            report_plain(pattern, errors::SWITCH_PATTERN_NEEDS_PLACE);
            settle_unbound_pattern(*this, pattern, body, scope);
        }
        return;
    }

    // Inside the arm the subject is the variant the clause names, with a
    // payload or without one.
    ast::Node* narrowed = create_narrowed_var(subject, node, scope, clause_type);
    add_to_body(body, narrowed);
    if (!pattern || !narrowed || !body || body->type != ast::NodeType::Block) return;

    ast::Node* source = create_node(ast::NodeType::Identifier);
    source->token = subject->token;
    source->module = subject->module;
    source->parent_fn = scope.parent_fn_node;
    source->name = narrowed->name;
    source->data.identifier->decl = narrowed;
    source->data.identifier->kind = ast::IdentifierKind::Value;
    source->data.identifier->decl_is_provisional = false;
    source->resolved_type = clause_type;
    if (pattern->type == ast::NodeType::DestructureDecl) pattern->data.destructure_decl->resolved_expr = source;

    bind_payload_names(*this, pattern, clause_type, body->data.block);
    ResolveScope pattern_scope = scope.set_block(body->data.block);
    resolve(pattern, pattern_scope, 0);
    body->data.block->implicit_vars.add(pattern);
}

[[gnu::noinline]] ZelType* Resolver::resolve_type_switch(ast::Node* node, ZelType* expr_type, ResolveScope& scope) {
    ast::SwitchExpr* data = node->data.switch_expr;
    if (is_unknown(expr_type)) return nullptr;
    ZelType* interface_type = is_pointer_kind(expr_type->kind) ? expr_type->data.pointer->elem : nullptr;
    ZelTypeStruct* interface = interface_type ? resolve_struct_type(interface_type) : nullptr;
    if (!interface || !interface->is_interface()) {
        report_plain(data->expr, errors::TYPE_SWITCH_NEEDS_INTERFACE);
        return nullptr;
    }

    ArmFlows flows(scope.parent_fn_def());
    ZelType* ret_type = scope.value_type && scope.value_type->kind != TypeKind::Any ? scope.value_type : nullptr;
    bool has_else = false;
    ResolveScope clause_scope = scope.set_value_type(expr_type).set_move_outlet(nullptr);

    for (ast::Node* arm : data->cases) {
        if (!arm) continue;
        ast::CaseExpr* c = arm->data.case_expr;
        if (c->is_else) {
            has_else = true;
        } else {
            for (ast::Node* clause : c->clauses) {
                if (!clause) continue;
                ZelType* clause_type = resolve(clause, clause_scope, 0);
                if (clause_type && clause_type->kind == TypeKind::TypeSymbol) {
                    clause_type = clause_type->data.type_symbol.underlying_type;
                }
                clause->resolved_type = clause_type;
                ZelType* elem = clause_type && is_pointer_kind(clause_type->kind) ? clause_type->data.pointer->elem
                                                                                   : clause_type;
                // An implemented interface that failed may be this one.
                if (elem && elem->kind == TypeKind::Struct && !elem->data.struct_->is_interface() &&
                    !elem->data.struct_->lost_base && !elem->data.struct_->interface_table.get(interface_type)) {
                    report_types(clause, errors::TYPE_DOES_NOT_IMPLEMENT, clause_type, interface_type);
                }
            }
            if (c->clauses.size() == 1 && c->clauses[0] && is_place(data->expr)) {
                if (ZelType* narrowed_type = node_get_type(c->clauses[0])) {
                    add_to_body(c->body, create_narrowed_var(data->expr, node, scope, narrowed_type));
                }
            }
        }

        ret_type = check_arm_body(*this, arm, flows, ret_type, scope, true, data->missing_value_reported);
    }

    flows.join(has_else);
    return ret_type ? ret_type : m_ctx->system_types.void_;
}

}  // namespace zk
