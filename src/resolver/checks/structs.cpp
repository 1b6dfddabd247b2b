// Struct, interface and union declarations: the type a declaration makes on
// its first visit, then one layout phase per later visit. The member types
// come first (methods get their prototypes), then a phase left for embeds and
// implementations, then the method bodies, once every type of the module has
// its members.

#include <memory>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {

namespace {

// The slot of the resolve context that a runtime struct of this name fills.
ZelType** runtime_struct_slot(ResolveContext& ctx, const std::string& name) {
    if (name == "Array") return &ctx.rt_array_type;
    if (name == "Shared") return &ctx.rt_shared_type;
    if (name == "Promise") return &ctx.rt_promise_type;
    if (name == "Result") return &ctx.rt_result_type;
    if (name == "__ZkLambda") return &ctx.rt_lambda_type;
    if (name == "__ZkString") return &ctx.rt_string_type;
    if (name == "__ZkSpan") return &ctx.rt_span_type;
    if (name == "Error") return &ctx.rt_error_type;
    return nullptr;
}

// The placeholder type parameter of the struct that a where clause names.
ZelType* where_clause_param(const ZelTypeStruct* record, const ast::WhereClause& clause) {
    if (!clause.param_name) return nullptr;
    for (ZelType* param : record->type_params) {
        ZelType* value = Resolver::to_value_type(param);
        if (value && value->kind == TypeKind::Placeholder && value->data.placeholder->name == clause.param_name->str) {
            return value;
        }
    }
    return nullptr;
}

}  // namespace

ZelType* Resolver::case_struct_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::StructDecl* decl = node->data.struct_decl;
    // A union has no safe layout: it gets a type that fits everything, so
    // its uses report nothing more. Every pass visits it again; the type
    // kept from the first visit tells that it was reported.
    if (decl->kind == ContainerKind::Union) {
        if (node->resolved_type) return node->resolved_type;
        error(node, errors::UNION_NOT_ALLOWED);
        node->resolved_type = create_type(TypeKind::Unknown);
        return node->resolved_type;
    }
    if (node->resolved_type) {
        resolve_struct_phase(node, scope);
        return node->resolved_type;
    }

    ZelType* type = create_type(TypeKind::Struct);
    type->name = node->name;
    type->display_name = node->name;
    type->global_id = resolve_global_id(node);
    ZelTypeStruct* record = type->data.struct_;
    record->kind = decl->kind;
    record->node = node;
    record->type = type;
    record->display_name = type->name;
    record->global_id = type->global_id;
    record->resolve_status = ResolveStatus::None;
    node->resolved_type = create_type_symbol(node->name, type);

    // Lifetime parameters, then their bounds among each other. A struct
    // that holds borrows lives no longer than any of them.
    for (ast::Node* param : decl->lifetime_params) {
        record->lifetime_params.add(param->name == "static"
                                        ? m_ctx->static_lifetime
                                        : m_ctx->allocator->create_lifetime(param->name, LifetimeKind::Param,
                                                                            nullptr, type));
    }
    for (size_t i = 0; i < decl->lifetime_params.size(); ++i) {
        const std::string& bound = decl->lifetime_params[i]->data.lifetime_param->bound;
        if (bound.empty() || !record->lifetime_params[i]) continue;
        ZelLifetime* target = bound == "static" ? m_ctx->static_lifetime : nullptr;
        for (ZelLifetime* candidate : record->lifetime_params) {
            if (!target && candidate && candidate->name == bound) target = candidate;
        }
        if (!target) {
            error(decl->lifetime_params[i], errors::UNKNOWN_LIFETIME, bound);
        } else if (record->lifetime_params[i]->kind != LifetimeKind::Static) {
            record->lifetime_params[i]->outlives.add(target);
        }
    }
    if (!record->lifetime_params.empty()) {
        if (!record->this_lifetime) {
            record->this_lifetime = m_ctx->allocator->create_lifetime("this", LifetimeKind::This, nullptr, type);
        }
        for (ZelLifetime* lifetime : record->lifetime_params) {
            if (lifetime && lifetime->kind != LifetimeKind::Static) lifetime->outlives.add(record->this_lifetime);
        }
    }

    // The type parameters, before anything names an instance of the struct.
    for (ast::Node* param : decl->type_params) {
        if (ZelType* param_type = resolve(param, scope, 0)) record->type_params.add(param_type);
    }

    // A conditional implementation knows its condition before any member is
    // laid out, so that its methods carry it into every instance.
    for (ast::Node* member : decl->members) {
        if (member->type != ast::NodeType::ImplementBlock) continue;
        ast::ImplementBlockData* block = member->data.implement_block;
        if (!block->where_clauses.empty()) block->resolved_where_cond = build_where_condition(block, record, scope);
    }

    // The runtime's own structs are what arrays, strings, spans, lambdas,
    // promises, shared values, results and errors are built on.
    const ast::Package* package = node->module ? node->module->package : nullptr;
    const ast::PackageKind package_kind = package ? package->kind : ast::PackageKind::DEFAULT;
    if (package_kind == ast::PackageKind::BUILTIN) {
        if (ZelType** slot = runtime_struct_slot(*m_ctx, node->name)) *slot = type;
        if (node->name == "__ZkEnumBase") m_ctx->rt_enum_base = node;
    }
    if (package_kind == ast::PackageKind::BUILTIN || package_kind == ast::PackageKind::STDLIB) {
        if (node->name == "Sized") m_ctx->rt_sized_interface = type;
        if (node->name == "Unsized") m_ctx->rt_allow_unsized_interface = type;
    }
    return node->resolved_type;
}

void Resolver::resolve_struct_phase(ast::Node* node, ResolveScope& scope) {
    ast::StructDecl* decl = node->data.struct_decl;
    ZelType* symbol = node->resolved_type;
    ZelType* type = symbol->kind == TypeKind::TypeSymbol ? to_value_type(symbol) : symbol;
    if (!type || type->kind != TypeKind::Struct) return;
    ZelTypeStruct* record = type->data.struct_;

    // Nothing of the function, loop or expression being checked by the
    // caller reaches into the members.
    ResolveScope struct_scope = scope;
    struct_scope.parent_fn_node = nullptr;
    struct_scope.parent_fn = nullptr;
    struct_scope.value_type = nullptr;
    struct_scope.parent_loop = nullptr;
    struct_scope.is_escaping = false;
    struct_scope.move_outlet = nullptr;
    struct_scope.block = nullptr;
    struct_scope.is_lhs = false;
    struct_scope.is_fn_call = false;
    struct_scope.is_unsafe_block = false;
    if (!scope.parent_struct) {
        struct_scope.parent_struct = type;
        struct_scope.parent_type_symbol = symbol;
    }
    // The struct's lifetime names, for the member types and signatures. Only
    // a struct that declares lifetimes pays for the table.
    std::unique_ptr<map<std::string, ZelLifetime*>> lifetime_table;
    if (!record->lifetime_params.empty()) {
        lifetime_table = std::make_unique<map<std::string, ZelLifetime*>>();
        for (size_t i = 0; i < decl->lifetime_params.size() && i < record->lifetime_params.size(); ++i) {
            (*lifetime_table)[decl->lifetime_params[i]->name] = record->lifetime_params[i];
        }
        struct_scope.fn_lifetime_params = lifetime_table.get();
    }

    switch (record->resolve_status) {
        case ResolveStatus::None:
            // An unconditional implementation is known before any member,
            // so that a member type naming the struct already sees the
            // operators it implements. Conditional ones wait for binding.
            for (ast::Node* member : decl->members) {
                if (member->type != ast::NodeType::ImplementBlock) continue;
                ast::ImplementBlockData* block = member->data.implement_block;
                if (!block->where_clauses.empty()) continue;
                for (ast::Node* expr : block->interface_types) {
                    ZelType* interface_type = resolve_value(expr, struct_scope);
                    ZelTypeStruct* interface = interface_type ? resolve_struct_type(interface_type) : nullptr;
                    if (!interface) continue;
                    InterfaceImpl* impl = record->add_interface(m_ctx->allocator, interface_type, type);
                    impl->inteface_symbol =
                        interface->node ? resolve_intrinsic_symbol(interface->node) : IntrinsicSymbol::None;
                }
            }
            for (ast::Node* member : decl->members) {
                if (member->type == ast::NodeType::ImplementBlock) {
                    ast::ImplementBlockData* block = member->data.implement_block;
                    for (ast::Node* inner : block->members) {
                        ZelStructMember* added = resolve_struct_member(type, inner, struct_scope);
                        if (added && block->resolved_where_cond) added->where_condition = block->resolved_where_cond;
                    }
                } else if (member->type == ast::NodeType::VarDecl && member->data.var_decl->is_embed &&
                           !member->data.var_decl->is_field) {
                    resolve(member, struct_scope, 0);
                } else {
                    resolve_struct_member(type, member, struct_scope);
                }
            }
            record->resolve_status = ResolveStatus::MemberTypesKnown;
            return;
        case ResolveStatus::MemberTypesKnown:
            for (ast::Node* member : decl->members) {
                if (member->type == ast::NodeType::VarDecl && member->data.var_decl->is_embed) {
                    resolve_struct_embed(type, member, scope);
                }
            }
            for (ast::Node* member : decl->members) {
                if (member->type == ast::NodeType::ImplementBlock) bind_implement_block(type, member, scope);
            }
            record->resolve_status = ResolveStatus::EmbedsResolved;
            return;
        case ResolveStatus::EmbedsResolved:
            // Set first: a body that reaches its own struct again finds it
            // complete rather than entering this phase a second time.
            record->resolve_status = ResolveStatus::Done;
            for (ast::Node* member : decl->members) {
                if (member->type == ast::NodeType::VarDecl) check_field_default(member, struct_scope);
            }
            for (ast::Node* member : decl->members) {
                if (member->type == ast::NodeType::FnDef) {
                    resolve_method_body(member, struct_scope);
                } else if (member->type == ast::NodeType::ImplementBlock) {
                    // A where clause on a type parameter gives it the bound's
                    // methods inside this block's bodies only.
                    ast::ImplementBlockData* block = member->data.implement_block;
                    array<ZelType*> widened;
                    for (const ast::WhereClause& clause : block->where_clauses) {
                        ZelType* param = where_clause_param(record, clause);
                        ZelType* bound = clause.bound_type ? node_get_type(clause.bound_type) : nullptr;
                        if (!param || !bound) continue;
                        m_where_traits[param].add(bound);
                        widened.add(param);
                    }
                    for (ast::Node* inner : block->members) {
                        if (inner->type == ast::NodeType::FnDef) resolve_method_body(inner, struct_scope);
                    }
                    for (ZelType* param : widened) m_where_traits.unset(param);
                }
            }
            check_field_initialization(node, type);
            check_destructor_semantics(node, type);
            return;
        default: return;
    }
}

namespace {

// Instances built before their generic lost an interface lose it too.
void mark_instances_lost_base(const ZelTypeStruct* generic) {
    if (!generic->lost_base) return;
    for (ZelType* instance : generic->subtypes) {
        ZelType* built = instance && instance->kind == TypeKind::Subtype ? instance->data.subtype->final_type : nullptr;
        if (built && built->kind == TypeKind::Struct) built->data.struct_->lost_base = true;
    }
}

}  // namespace

void Resolver::bind_implement_block(ZelType* struct_type, ast::Node* block_node, ResolveScope& scope) {
    ast::ImplementBlockData* block = block_node->data.implement_block;
    ZelTypeStruct* record = struct_type->data.struct_;
    WhereCondition* condition = block->resolved_where_cond;
    for (ast::Node* expr : block->interface_types) {
        ZelType* interface_type = resolve_value(expr, scope);
        // A name that failed (undeclared, not read) was reported there.
        if (!interface_type || interface_type->kind == TypeKind::Unknown) {
            record->lost_base = true;
            mark_instances_lost_base(record);
            continue;
        }
        // An argument of it that failed (`KvInit<strin, int>`): what it
        // brings is bound, but may not be all that it was meant to.
        if (holds_unknown(interface_type)) record->lost_base = true;
        ZelTypeStruct* interface = resolve_struct_type(interface_type);
        if (!interface || !interface->is_interface()) {
            error(expr, errors::NOT_AN_INTERFACE_IN_IMPLEMENT_LIST, format_type_display(interface_type));
            // A struct named here still lends its methods' shapes.
            if (!interface) continue;
        }
        resolve_vtable(interface_type, struct_type, expr, false);
        if (condition) {
            if (InterfaceImpl** impl = record->interface_table.get(interface_type)) (*impl)->where_condition = condition;
        }
        if (record->type_params.empty()) continue;
        mark_instances_lost_base(record);

        // Instances made before the binding (a member type naming the
        // struct with arguments) implement the interface as well. Fixed
        // first: binding may instantiate the struct again.
        const size_t count = record->subtypes.size();
        for (size_t i = 0; i < count; ++i) {
            ZelType* instance = record->subtypes[i];
            if (!instance || instance->is_placeholder) continue;
            ZelTypeSubtype* args = instance->data.subtype;
            if (condition && !check_where_condition(condition, args)) continue;
            ZelType* bound = interface_type->kind == TypeKind::Subtype ? type_placeholders_sub(interface_type, args)
                                                                       : interface_type;
            resolve_vtable(bound, instance, expr, false);
        }
    }
}

void Resolver::check_field_default(ast::Node* field, ResolveScope& struct_scope) {
    ast::VarDecl* var = field->data.var_decl;
    if (!var->is_field || !var->type || !var->expr) return;
    ZelType* field_type = node_get_type(field);
    ResolveScope value_scope = struct_scope.set_value_type(field_type);
    ZelType* value_type = resolve(var->expr, value_scope, 0);
    if (!value_type || value_type->kind == TypeKind::Undefined || value_type->kind == TypeKind::ZeroInit) return;
    // A construction that names no type took the field's type already.
    if (var->expr->type == ast::NodeType::ConstructExpr && !var->expr->data.construct_expr->type) return;
    check_assignment(var->expr, value_type, field_type, &struct_scope, false);
}

void Resolver::resolve_method_body(ast::Node* method, ResolveScope& struct_scope) {
    ast::FnDef* fn = method->data.fn_def;
    if (!fn->body) return;
    ResolveScope body_scope = struct_scope.set_parent_fn(node_get_type(method)).set_parent_fn_node(method);
    if (fn->decl_spec && fn->decl_spec->is_unsafe()) body_scope = body_scope.set_is_unsafe_block(true);
    resolve(fn->body, body_scope, 0);
    add_fn_body_param_cleanups(method, fn->body);
    compute_receiver_copy_edge_summary(method);
}

// ---- Constructor, copy and destructor checks --------------------------------------

namespace {

// Fields that no constructor or copy method has to set: an interface's
// embeds are its methods, an anonymous embed has no name to be set by, and
// an extern struct is laid out by foreign code.
bool needs_initialization(const ast::Node* field, const ast::Node* struct_node, const ZelTypeStruct* record) {
    if (field->type != ast::NodeType::VarDecl) return false;
    const ast::VarDecl* var = field->data.var_decl;
    if (var->is_embed && (record->is_interface() || !var->is_field)) return false;
    const ast::DeclSpec* spec = struct_node->data.struct_decl->decl_spec;
    return !(spec && spec->is_extern());
}

}  // namespace

void Resolver::check_field_initialization(ast::Node* node, ZelType* type) {
    ZelTypeStruct* record = type->data.struct_;
    const array<ast::Node*>& members = node->data.struct_decl->members;
    // Without a constructor every construction names the fields itself; a
    // constructor still being written may set the rest further on.
    const ZelStructMember* constructor = record->get_constructor();
    const bool constructor_being_written = constructor && body_still_to_type(constructor->node);
    if ((record->kind != ContainerKind::Struct || constructor) && !constructor_being_written) {
        for (ast::Node* member : members) {
            if (!needs_initialization(member, node, record) || member->data.var_decl->initialized_at) continue;
            // A field whose type failed was reported at its type.
            if (member->resolved_type && member->resolved_type->kind == TypeKind::Unknown) continue;
            error(member, errors::FIELD_NOT_INITIALIZED, member->name, format_type_display(type));
        }
    }
    // A copy method lent by an embedded struct copies that struct only (an
    // anonymous embed lends it with no field to name, only its origin). A
    // field with a default value starts from it in the copy too.
    ZelStructMember* const* copy = record->member_intrinsics.get(IntrinsicSymbol::Copy);
    if (!copy || !*copy || (*copy)->parent_member || (*copy)->orig_parent) return;
    for (ast::Node* member : members) {
        if (!needs_initialization(member, node, record)) continue;
        const ast::VarDecl* field = member->data.var_decl;
        if (field->initialized_at_copy || field->initialized_at == member) continue;
        error(member, errors::FIELD_NOT_INITIALIZED_IN_COPY, member->name, format_type_display(type));
    }
}

void Resolver::check_destructor_semantics(ast::Node* node, ZelType* type) {
    ZelTypeStruct* record = type->data.struct_;
    // Managed-mode values are collected, never destroyed by their owner.
    if (record->kind != ContainerKind::Struct || !m_module || m_module->kind != ast::ModuleKind::ZS) return;
    // An implemented interface that failed (reported there) may be the
    // copy or no-copy one.
    if (!record->find_member("delete") || record->lost_base) return;
    ZelStructMember* const* copy = record->member_intrinsics.get(IntrinsicSymbol::Copy);
    if ((copy && *copy) || is_non_copyable(type)) return;
    error(node, errors::DESTRUCTOR_WITHOUT_COPY, node->name);
}

}  // namespace zk
