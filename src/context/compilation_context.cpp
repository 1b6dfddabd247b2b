/*
 * Hands out the records of one analysis request from pools the context owns, so callers get plain
 * pointers that stay valid while the context lives. Nodes, types and, in one revision, lifetimes
 * are numbered by the size of their pool. Loading a module finds or makes its package, processes
 * the source one nesting level deeper and then makes sure the module is entered under its path
 * key, the same key the lookup of loaded modules uses.
 */
#include "context/compilation_context.h"

#include <cstdlib>
#include <stdexcept>

#include "c_importer/native_module.h"
#include "resolver/resolver.h"
#include "util/scope_guard.h"

namespace zk {

// resolve_ctx receives `this` while the members declared after it, such as module_map and
// path_cache, are not yet constructed, so its constructor must not use them.
CompilationContext::CompilationContext(Revision revision_) : revision(revision_), resolve_ctx(this, revision_) {
    // Search order: with both a.zs and a.z on disk, an import of "a" finds a.zs.
    file_extensions.add("zs");
    file_extensions.add("z");
    // ZEL_ROOT wins even when it is set to an empty value.
    if (const char* root = std::getenv("ZEL_ROOT")) {
        root_path = root;
    } else if (const char* home = std::getenv("ZEL_HOME")) {
        // With neither variable set, root_path stays empty and find_module_path cannot reach
        // packages that are not yet registered.
        root_path = home;
    }
    init_platform_tags();
}

ast::Node* CompilationContext::create_node(ast::NodeType type) {
    ast::Node* node = ast_nodes.create(type);
    // Read after the node is added, so the first node gets id 1.
    node->id = static_cast<uint32_t>(ast_nodes.size());
    return node;
}

ast::DeclSpec* CompilationContext::create_decl_spec() { return decl_specs.create(); }

ZelType* CompilationContext::create_type(TypeKind kind) {
    // The size is taken before the new type is added, hence the + 1.
    return types.create(kind, static_cast<TypeId>(types.size() + 1), type_records);
}

Scope* CompilationContext::create_scope(Scope* parent) { return scopes.create(parent); }

Token* CompilationContext::create_token() { return tokens.create(); }

chunked_array<Token>& CompilationContext::adopt_tokens(chunked_array<Token>&& lexed) {
    lexed_tokens.add(std::move(lexed));
    return lexed_tokens.last();
}

ZelStructMember* CompilationContext::create_struct_member() { return struct_members.create(); }

InterfaceImpl* CompilationContext::create_interface_impl() { return interface_impls.create(); }

ZelEnumVariant* CompilationContext::create_enum_member() { return enum_members.create(); }

WhereCondition* CompilationContext::create_where_condition() { return where_conditions.create(); }

ZelLifetime* CompilationContext::create_lifetime(std::string name, LifetimeKind kind, ast::Node* owner,
                                                 ZelType* origin) {
    ZelLifetime* lifetime = lifetimes.create(std::move(name), kind, owner, origin);
    if (revision == Revision::Later) lifetime->id = static_cast<uint32_t>(lifetimes.size());
    return lifetime;
}

Resolver CompilationContext::create_resolver() { return Resolver(&resolve_ctx); }

ast::Module* CompilationContext::find_loaded_module(const std::string& path) {
    ast::Module** known = source_modules.get(source_module_key(path));
    return known ? *known : nullptr;
}

ast::Module* CompilationContext::find_registered_module(const std::string& name) {
    ast::Module** found = module_map.get(name);
    return found ? *found : nullptr;
}

ast::Module* CompilationContext::load_module(const std::string& package_id_path, io::Buffer* src,
                                             const std::string& path) {
    ast::Package* package = get_or_create_package(package_id_path);
    // Processing enters the module in `source_modules` before resolving it,
    // so an import cycle back to this file ends at that entry.
    ast::Module* module;
    {
        ++m_module_load_depth;
        // Runs on an exception too, so a failed load cannot leave the depth raised.
        ScopeExit leave([&] { --m_module_load_depth; });
        module = process_source(package, src, path);
    }
    const std::string key = source_module_key(path);
    // An entry made during processing is kept, not overwritten.
    if (!source_modules.get(key)) source_modules[key] = module;
    return module;
}

ast::Module* CompilationContext::import_c_header(const std::string& header, const array<std::string>& patterns,
                                                 const array<std::string>& include_directories,
                                                 const std::string& base_directory, array<std::string>* faults) {
    return import_c_header_as_module(this, header, patterns, include_directories, base_directory, nullptr, faults);
}

}  // namespace zk
