// Extern blocks: prototypes of functions defined outside Zel, and the
// imports and exports of the modules they come with.

#include <string_view>

#include "context/context.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// A C header is imported by the C header import, which registers it as a
// module under its name before the declaration that names it is checked.
bool names_c_header(const ast::Node* decl) {
    const ast::ImportDecl* import = decl->data.import_decl;
    if (!import->path) return false;
    std::string_view path = import->path->str;
    return path.size() > 2 && path.substr(path.size() - 2) == ".h";
}

}  // namespace

ZelType* Resolver::case_extern_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ZelType* void_type = m_ctx->system_types.void_;
    if (node->resolved_type) return node->resolved_type;
    // Typed first, so that what the block leads to meets it handled.
    node->resolved_type = void_type;

    ast::ExternDecl* decl = node->data.extern_decl;
    for (const array<ast::Node*>* list : {&decl->imports, &decl->exports}) {
        for (ast::Node* import : *list) {
            if (!import || names_c_header(import)) continue;
            resolve(import, scope, 0);
        }
    }
    for (ast::Node* member : decl->members) resolve(member, scope, 0);
    return void_type;
}

}  // namespace zk
