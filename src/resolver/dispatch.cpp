// The per-node dispatcher: one case per node kind. Kinds that only their
// parent's case reads never reach it; meeting one is an internal fault.

#include "include/enum.h"
#include "resolver/resolver.h"
#include "util/panic.h"

namespace zk {

// Picks the case by node kind and returns its result untouched, null included, so the meaning of a
// null or unknown type is settled between the case and the caller. The node must not be null, as
// its kind is read at once; `case_var_decl`, for one, tests for an initialiser before resolving
// it. A new node kind needs its own line here: the `default` label keeps a compiler's missing-case
// warning quiet, and the omission would show up only as a panic when such a node is met.
ZelType* Resolver::_resolve(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    using ast::NodeType;
    switch (node->type) {
        case NodeType::Root:
            return case_root(node, scope, flags);
        // Error nodes get an ordinary case, so resolving can go on after a parse failure instead
        // of ending in the panic below.
        case NodeType::Error:
        case NodeType::EmptyStmt:
            return case_void_stmt(node, scope, flags);
        case NodeType::ParenExpr:
            return case_paren_expr(node, scope, flags);
        case NodeType::UnitExpr:
            return case_unit_expr(node, scope, flags);

        case NodeType::FnDef:
            return case_fn_def(node, scope, flags);
        case NodeType::FnProto:
            return case_fn_proto(node, scope, flags);
        case NodeType::ParamDecl:
            return case_param_decl(node, scope, flags);
        case NodeType::TypeParam:
            return case_type_param(node, scope, flags);

        // Locals, module-level variables, struct fields and embeds share this one case, which
        // tells them apart by the flags on the declaration and by whether the scope has a
        // function.
        case NodeType::VarDecl:
            return case_var_decl(node, scope, flags);

        case NodeType::StructDecl:
            return case_struct_decl(node, scope, flags);
        case NodeType::EnumDecl:
            return case_enum_decl(node, scope, flags);
        case NodeType::EnumVariant:
            return case_enum_variant(node, scope, flags);

        case NodeType::SubtypeExpr:
            return case_subtype_expr(node, scope, flags);
        // Type expressions go through the same switch as values. `case_type_sigil` takes the flags
        // but leaves them unused, as do the variable and unary cases.
        case NodeType::TypeSigil:
            return case_type_sigil(node, scope, flags);
        case NodeType::TypedefDecl:
            return case_typedef_decl(node, scope, flags);
        // Exports are handled by the import case, so a change made there reaches both kinds.
        case NodeType::ImportDecl:
        case NodeType::ExportDecl:
            return case_import_decl(node, scope, flags);
        case NodeType::ImportSymbol:
            return case_import_symbol(node, scope, flags);
        case NodeType::ExternDecl:
            return case_extern_decl(node, scope, flags);

        case NodeType::Identifier:
            return case_identifier(node, scope, flags);
        case NodeType::DotExpr:
            return case_dot_expr(node, scope, flags);

        case NodeType::ConstructExpr:
            return case_construct_expr(node, scope, flags);
        case NodeType::TupleExpr:
            return case_tuple_expr(node, scope, flags);
        case NodeType::TypeInfoExpr:
            return case_type_info_expr(node, scope, flags);

        case NodeType::FnCallExpr:
            return case_fn_call_expr(node, scope, flags);
        case NodeType::PackExpansion:
            return case_pack_expansion(node, scope, flags);

        case NodeType::BinOpExpr:
            return case_bin_op_expr(node, scope, flags);
        case NodeType::CastExpr:
            return case_cast_expr(node, scope, flags);
        case NodeType::LiteralExpr:
            return case_literal_expr(node, scope, flags);
        case NodeType::IndexExpr:
            return case_index_expr(node, scope, flags);
        case NodeType::SliceExpr:
            return case_slice_expr(node, scope, flags);

        // Prefix and postfix forms both arrive here as one node kind; `is_suffix` on the node is
        // what separates the unwrap `x!` from the logical not `!x`.
        case NodeType::UnaryOpExpr:
            return case_unary_op_expr(node, scope, flags);
        case NodeType::PrefixExpr:
            return case_prefix_expr(node, scope, flags);

        case NodeType::Block:
            return case_block(node, scope, flags);
        case NodeType::IfExpr:
            return case_if_expr(node, scope, flags);
        case NodeType::WhileStmt:
            return case_while_stmt(node, scope, flags);
        case NodeType::ForStmt:
            return case_for_stmt(node, scope, flags);
        case NodeType::BranchStmt:
            return case_branch_stmt(node, scope, flags);
        case NodeType::BindIdentifier:
            return case_bind_identifier(node, scope, flags);
        case NodeType::ReturnStmt:
            return case_return_stmt(node, scope, flags);

        case NodeType::SwitchExpr:
            return case_switch_expr(node, scope, flags);
        case NodeType::CaseExpr:
            return case_case_expr(node, scope, flags);

        case NodeType::DestructureDecl:
            return case_destructure_decl(node, scope, flags);
        case NodeType::ThrowStmt:
            return case_throw_stmt(node, scope, flags);
        case NodeType::TryExpr:
            return case_try_expr(node, scope, flags);
        case NodeType::AwaitExpr:
            return case_await_expr(node, scope, flags);

        // Read by their parent's case only.
        case NodeType::Primitive:
        // These labels behave exactly like `default` and are listed to show that the kinds are
        // known. A parent that holds one has to read it directly, since passing it to the
        // dispatcher ends in the panic.
        case NodeType::RangeExpr:
        case NodeType::LifetimeParam:
        case NodeType::InferredType:
        case NodeType::SizeofExpr:
        case NodeType::DeclAttribute:
        case NodeType::FieldInitExpr:
        case NodeType::GeneratedFn:
        case NodeType::ImplementBlock:
        case NodeType::DestructureField:
        default:
            break;
    }
    // Only the kinds that break out of the switch get here. No return follows, so `panic` must not
    // come back: running off the end of a function that returns a value is undefined behaviour.
    panic("unhandled node {}", PRINT_ENUM(node->type));
}

}  // namespace zk
