// Extern blocks: prototypes of functions defined outside Zel, and the
// imports and exports of the modules they come with.

#include "context/context.h"
#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::case_extern_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ZelType* void_type = m_ctx->system_types.void_;
    if (node->resolved_type) return node->resolved_type;
    // Typed first, so that what the block leads to meets it handled.
    node->resolved_type = void_type;

    ast::ExternDecl* decl = node->data.extern_decl;
    for (const array<ast::Node*>* list : {&decl->imports, &decl->exports}) {
        for (ast::Node* import : *list) {
            if (!import) continue;
            // A C header becomes a module under its own name before the
            // declaration that names it is checked; other paths are left alone.
            if (import_extern_header(import, scope)) resolve(import, scope, 0);
        }
    }
    for (ast::Node* member : decl->members) resolve(member, scope, 0);
    return void_type;
}

}  // namespace zk
