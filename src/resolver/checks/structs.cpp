// Struct, interface and union declarations: the type a declaration makes on
// its first visit. The layout phases of later visits are added with the
// member, embed and interface work.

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

ZelType* Resolver::case_struct_decl(ast::Node* node, ResolveScope&, uint32_t) {
    ast::StructDecl* decl = node->data.struct_decl;
    // Checked on every visit, so each pass that reaches a union repeats it.
    if (decl->kind == ContainerKind::Union) {
        error(node, "'union' types are not allowed in safe mode");
        return create_type(TypeKind::Unknown);
    }
    if (node->resolved_type) return node->resolved_type;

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

}  // namespace zk
