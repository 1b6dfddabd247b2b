// The spine of the checker: how a module is resolved (the passes over its
// top-level declarations), how one node is resolved (memo, conditional
// compilation), and the few cases that belong to no declaration or
// expression family.

#include <algorithm>
#include <optional>
#include <string>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "util/panic.h"
#include "util/scope_guard.h"

namespace zk {

namespace {

// The text of an identifier node: its name, else its token's spelling.
std::string_view identifier_text(const ast::Node* node) {
    if (!node->name.empty()) return node->name;
    return node->token ? std::string_view(node->token->str) : std::string_view();
}

// Whether an attribute term is a call of the plain identifier "if".
bool is_if_call(const ast::Node* term) {
    if (!term || term->type != ast::NodeType::FnCallExpr) return false;
    const ast::Node* callee = term->data.fn_call_expr->fn_ref_expr;
    return callee && callee->type == ast::NodeType::Identifier && identifier_text(callee) == "if";
}

// The first `@[if(...)]` attribute of a node, or null.
ast::Node* find_conditional_attribute(const ast::Node* node) {
    for (ast::Node* attribute : node->attributes) {
        if (attribute->type == ast::NodeType::DeclAttribute && is_if_call(attribute->data.decl_attribute->term)) {
            return attribute;
        }
    }
    return nullptr;
}

bool is_plain_module_var(const ast::Node* decl) {
    return decl->type == ast::NodeType::VarDecl && !decl->data.var_decl->is_field && !decl->data.var_decl->is_embed;
}

bool is_layout_decl(const ast::Node* decl) {
    return decl->type == ast::NodeType::StructDecl || decl->type == ast::NodeType::EnumDecl;
}

// The struct of a declaration whose methods get the borrow lifetimes of
// their parameters once every struct is laid out: a plain struct. The
// method types of a generic struct's instances and of an interface's
// implementations were copied during layout, so those keep theirs.
ZelType* settled_methods_parent(const ast::Node* decl) {
    ZelType* type = Resolver::to_value_type(decl->resolved_type);
    if (!type || type->kind != TypeKind::Struct) return nullptr;
    const ZelTypeStruct* record = type->data.struct_;
    if (record->kind != ContainerKind::Struct || !record->type_params.empty()) return nullptr;
    return type;
}

}  // namespace

// ---- Modules -------------------------------------------------------------------

void Resolver::resolve(ast::Module* module) {
    if (!module || module->resolved || module->resolving) return;
    // Set before the passes start, so that an import cycle reaching this
    // module again returns at once.
    module->resolving = true;
    {
        // The resolver's current module comes back however resolution ends.
        ScopeExit restore_module([this, previous = current_module()] { set_current_module(previous); });
        set_current_module(module);
        ResolveScope scope = ResolveScope{}.set_module(module);
        resolve(module->root, scope, 0);

        // Each interned array and span gets the runtime struct instance
        // behind it. Resolving a struct type may intern further types, so
        // the walk goes over copies; what is added meanwhile is not visited.
        for (map<ZelType*, ZelType*>* table : {&m_ctx->array_of, &m_ctx->span_of, &m_ctx->mut_span_of}) {
            const map<ZelType*, ZelType*> snapshot = *table;
            for (const auto& entry : snapshot) resolve_struct_type(entry.second);
        }
        if (m_ctx->lang_flags & LANG_FLAG_VERBOSE_GENERICS) m_ctx->generics.dump(this);
        module->resolving = false;
        module->resolved = true;
    }
}

void Resolver::resolve(ast::Package* package) {
    if (!package) return;
    // Index-based: resolving may load modules, which appends to packages.
    for (size_t i = 0; i < package->modules.size(); ++i) resolve(package->modules[i].get());
}

// The Root case: every pass of the module, in source order within a pass.
ZelType* Resolver::case_root(ast::Node* node, ResolveScope& scope, uint32_t) {
    const array<ast::Node*>& decls = node->data.root->top_level_decls;
    ast::Module* module = scope.module ? scope.module : m_module;

    // 1. Declarations: signatures and types, no bodies, no module variables.
    scope.skip_fn_bodies = true;
    for (ast::Node* decl : decls) {
        if (is_plain_module_var(decl)) continue;
        resolve(decl, scope, 0);
        if (decl->type == ast::NodeType::FnDef && decl->name == "main") {
            if (module && module->package) module->package->entry_fn = decl;
            ast::FnDef* fn = decl->data.fn_def;
            if (!fn->decl_spec) fn->decl_spec = m_ctx->allocator->create_decl_spec();
            fn->decl_spec->flags |= ast::DECL_IS_ENTRY;
        }
    }

    // 2-3. Two layout steps of every struct and enum (member types, then
    // embeds and implementations), entered past the memo.
    for (int layout_pass = 0; layout_pass < 2; ++layout_pass) {
        for (ast::Node* decl : decls) {
            if (is_layout_decl(decl)) _resolve(decl, scope, 0);
        }
    }

    // 4. Module variables: every type of the module is laid out by now.
    for (ast::Node* decl : decls) {
        if (is_plain_module_var(decl)) resolve(decl, scope, 0);
    }

    // 5. Lifetime signatures of functions and struct methods.
    for (ast::Node* decl : decls) {
        if (decl->type == ast::NodeType::FnDef) {
            settle_param_borrow_lifetimes(decl);
            resolve_fn_lifetimes(decl);
        } else if (decl->type == ast::NodeType::StructDecl) {
            ZelType* parent = settled_methods_parent(decl);
            for (ast::Node* member : decl->data.struct_decl->members) {
                if (member->type == ast::NodeType::FnDef) {
                    if (parent) settle_param_borrow_lifetimes(member, parent);
                    resolve_fn_lifetimes(member);
                } else if (member->type == ast::NodeType::ImplementBlock) {
                    for (ast::Node* inner : member->data.implement_block->members) {
                        if (inner->type != ast::NodeType::FnDef) continue;
                        if (parent) settle_param_borrow_lifetimes(inner, parent);
                        resolve_fn_lifetimes(inner);
                    }
                }
            }
        }
    }

    // 6. Bodies, between two sweeps of pending generic instances.
    m_ctx->generics.resolve_pending(this);
    scope.skip_fn_bodies = false;
    for (ast::Node* decl : decls) {
        if (decl->type == ast::NodeType::FnDef || is_layout_decl(decl)) _resolve(decl, scope, 0);
    }
    m_ctx->generics.resolve_pending(this);

    // 7. Per-function summaries, then the lifetime checks of each function.
    const array<ast::Node*>& functions = module_functions(decls);
    for (ast::Node* fn : functions) {
        if (fn->type == ast::NodeType::FnDef) compute_receiver_copy_edge_summary(fn);
    }
    for (ast::Node* fn : functions) {
        if (fn->type != ast::NodeType::FnDef) continue;
        finalize_lifetime_flow(fn);
        check_lifetime_constraints(fn, fn->data.fn_def->flow);
    }

    // 8. Exclusive access; managed-mode modules report none.
    if (!m_module || m_module->kind != ast::ModuleKind::ZM) {
        compute_exclusive_access_summaries(decls);
        apply_exclusive_access_effects(decls);
    }
    // The list is only good for this pass: another module's declarations
    // may later sit at the same address.
    m_module_functions_of = nullptr;

    // 9. Lambda parameters left as placeholders in top-level signatures.
    for (ast::Node* decl : decls) {
        if (decl->type == ast::NodeType::FnDef) finalize_placeholder_lambda_params(to_value_type(decl->resolved_type));
    }
    return nullptr;
}

const array<ast::Node*>& Resolver::module_functions(const array<ast::Node*>& top_level_decls) {
    // The summary pass and both exclusive-access passes read the same list,
    // so it is collected once per module. Its walk skips every body the
    // parser built without a function in it and no generated lambda went
    // into; those are most of the module's nodes.
    if (m_module_functions_of != &top_level_decls) {
        note_made_fns();
        m_module_functions.clear();
        collect_fn_nodes(top_level_decls, m_module_functions, m_ctx->walk_all_bodies);
#ifndef NDEBUG
        array<ast::Node*> every_body;
        collect_fn_nodes(top_level_decls, every_body, true);
        if (every_body.size() != m_module_functions.size() ||
            !std::equal(every_body.begin(), every_body.end(), m_module_functions.begin())) {
            panic("the functions of a module differ from those of a walk through every body");
        }
#endif
        m_module_functions_of = &top_level_decls;
    }
    return m_module_functions;
}

void Resolver::note_made_fns() {
    for (; m_ctx->made_fns_noted < m_ctx->made_fns.size(); ++m_ctx->made_fns_noted) {
        ast::Node* made = m_ctx->made_fns[m_ctx->made_fns_noted];
        // A copy of a declared function (a generic instance, an enum's
        // method) lives in the type records, where the walk never goes.
        if (made->root_node) continue;
        // A generated lambda replaces an expression of the body being
        // checked, the body of its `parent_fn` (shared with the generic
        // function, when it is an instance's).
        ast::Node* parent = made->parent_fn;
        if (!parent || parent->type != ast::NodeType::FnDef) {
            m_ctx->walk_all_bodies = true;
            continue;
        }
        parent->data.fn_def->body_may_hold_fns = true;
        ast::Node* original = parent->get_root_node();
        if (original->type == ast::NodeType::FnDef) original->data.fn_def->body_may_hold_fns = true;
    }
}

// ---- One node --------------------------------------------------------------------

std::optional<bool> Resolver::resolve_conditional_platform_term(ast::Node* term) {
    if (!is_if_call(term)) return std::nullopt;
    const array<ast::Node*>& args = term->data.fn_call_expr->args;
    if (args.size() != 1) return std::nullopt;
    const std::string tag = resolve_term_string(args[0]);
    if (tag.empty()) return std::nullopt;
    const map<std::string, bool>& tags = m_ctx->allocator->get_platform_tags();
    auto found = tags.find(tag);
    if (found == tags.end()) return std::nullopt;
    return found->second;
}

// An expression takes the name of the token it starts at, but names nothing
// global: its id would be text built for every use of a name and never read.
static bool names_a_declaration(ast::NodeType type) {
    switch (type) {
        case ast::NodeType::Identifier:
        case ast::NodeType::FnCallExpr:
        case ast::NodeType::SubtypeExpr:
        case ast::NodeType::ConstructExpr:
        case ast::NodeType::CaseExpr:
            return false;
        default:
            return true;
    }
}

ZelType* Resolver::resolve(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    if (!node) return nullptr;
    if (ZelType* known = node_get_type(node)) return known;

    if (!node->attributes.empty() && find_conditional_attribute(node)) {
        ZelType* void_type = m_ctx->system_types.void_;
        if (node->type != ast::NodeType::Block) {
            error(node, errors::CONDITIONAL_ATTRIBUTE_NOT_ON_BLOCK);
            node->analysis.is_enabled = false;
            node->resolved_type = void_type;
            return void_type;
        }
        bool enabled = true;
        for (ast::Node* attribute : node->attributes) {
            ast::Node* term = attribute->type == ast::NodeType::DeclAttribute ? attribute->data.decl_attribute->term
                                                                                : nullptr;
            std::optional<bool> value = resolve_conditional_platform_term(term);
            if (!value) {
                error(attribute, errors::INVALID_CONDITIONAL_ATTRIBUTE);
                node->analysis.is_enabled = false;
                node->resolved_type = void_type;
                return void_type;
            }
            enabled = enabled && *value;
        }
        node->analysis.is_enabled = enabled;
        if (!enabled) {
            // A disabled block is never visited: nothing inside it is checked.
            node->resolved_type = void_type;
            return void_type;
        }
    }

    ZelType* result = _resolve(node, scope, flags);
    if (!node->resolved_node) node->resolved_type = result;
    if (!node->name.empty() && names_a_declaration(node->type)) {
        write_global_id(node, m_decl_global_id);
        node->global_id = m_decl_global_id;
    }
    return result;
}

// ---- Cases of no declaration or expression family ----------------------------------

// Error and EmptyStmt.
ZelType* Resolver::case_void_stmt(ast::Node* node, ResolveScope&, uint32_t) {
    // Text the parser could not read was reported there: as an operand it
    // takes the type that fits everywhere, so that nothing built on it
    // (`await`, an operator, a variable it initialises) reports it again.
    if (node->type == ast::NodeType::Error) {
        node->resolved_type = create_type(TypeKind::Unknown);
    } else {
        node->resolved_type = m_ctx->system_types.void_;
    }
    return node->resolved_type;
}

ZelType* Resolver::case_paren_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::Node* inner = node->data.child_expr;
    ZelType* type = resolve(inner, scope, 0);
    if (inner && inner->analysis.moved) node->analysis.moved = true;
    return type;
}

ZelType* Resolver::case_unit_expr(ast::Node*, ResolveScope&, uint32_t) { return m_ctx->system_types.unit; }

}  // namespace zk
