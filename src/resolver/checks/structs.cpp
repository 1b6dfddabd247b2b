// Struct, interface and union declarations: the type a declaration makes on
// its first visit, then one layout phase per later visit. The member types
// come first (methods get their prototypes), then a phase left for embeds and
// implementations, then the method bodies, once every type of the module has
// its members.

#include "resolver/resolver.h"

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

}  // namespace

ZelType* Resolver::case_struct_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::StructDecl* decl = node->data.struct_decl;
    // Checked on every visit, so each pass that reaches a union repeats it.
    if (decl->kind == ContainerKind::Union) {
        error(node, "'union' types are not allowed in safe mode");
        return create_type(TypeKind::Unknown);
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

    // The type parameters, before anything names an instance of the struct.
    for (ast::Node* param : decl->type_params) {
        if (ZelType* param_type = resolve(param, scope, 0)) record->type_params.add(param_type);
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

    // Every method of the struct, also those of its implement blocks.
    auto each_method = [&](auto&& visit) {
        for (ast::Node* member : decl->members) {
            if (member->type == ast::NodeType::FnDef) {
                visit(member);
            } else if (member->type == ast::NodeType::ImplementBlock) {
                for (ast::Node* inner : member->data.implement_block->members) {
                    if (inner->type == ast::NodeType::FnDef) visit(inner);
                }
            }
        }
    };

    switch (record->resolve_status) {
        case ResolveStatus::None:
            for (ast::Node* member : decl->members) {
                if (member->type == ast::NodeType::ImplementBlock) {
                    for (ast::Node* inner : member->data.implement_block->members) {
                        resolve_struct_member(type, inner, struct_scope);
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
            record->resolve_status = ResolveStatus::EmbedsResolved;
            return;
        case ResolveStatus::EmbedsResolved:
            // Set first: a body that reaches its own struct again finds it
            // complete rather than entering this phase a second time.
            record->resolve_status = ResolveStatus::Done;
            each_method([&](ast::Node* method) {
                ast::FnDef* fn = method->data.fn_def;
                if (!fn->body) return;
                ResolveScope body_scope = struct_scope.set_parent_fn(node_get_type(method)).set_parent_fn_node(method);
                if (fn->decl_spec && fn->decl_spec->is_unsafe()) body_scope = body_scope.set_is_unsafe_block(true);
                resolve(fn->body, body_scope, 0);
                compute_receiver_copy_edge_summary(method);
            });
            return;
        default: return;
    }
}

}  // namespace zk
