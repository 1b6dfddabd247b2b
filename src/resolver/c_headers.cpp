// The C headers that extern blocks import: each becomes a module of its own,
// registered under the header's name, which the import then finds.

#include <string>
#include <utility>

#include "c_importer/native_module.h"
#include "context/compilation_context.h"
#include "package_config/package_config.h"
#include "resolver/resolver.h"
#include "util/scope_guard.h"

namespace zk {

namespace {

bool names_c_header(const std::string& path) { return path.size() > 2 && path.ends_with(".h"); }

}  // namespace

bool Resolver::import_extern_header(ast::Node* import_node, ResolveScope& scope) {
    if (!import_node || (import_node->type != ast::NodeType::ImportDecl &&
                         import_node->type != ast::NodeType::ExportDecl)) {
        return true;
    }
    const ast::ImportDecl* decl = import_node->data.import_decl;
    const std::string header = decl->path ? decl->path->str : std::string();
    if (!names_c_header(header)) return true;

    array<std::string> patterns;
    for (const ast::Node* symbol : decl->symbols) {
        const ast::ImportSymbol* data = symbol->data.import_symbol;
        if (!data->name) continue;
        std::string name = data->name->get_name();
        if (name.empty()) name = data->name->str;
        patterns.add(std::move(name));
    }

    ast::Module* current = scope.module ? scope.module : m_module;
    array<std::string> include_directories;
    std::string base_directory = current ? current->path : std::string();
    if (current && current->package && current->package->config) {
        const PackageConfig& config = *current->package->config;
        if (config.c_interop) include_directories = config.c_interop->include_directories;
        base_directory = config.directory;
    }

    array<std::string> faults;
    ast::Module* module =
        m_ctx->allocator->import_c_header(header, patterns, include_directories, base_directory, &faults);
    for (const std::string& fault : faults) report(import_node, fault, {});
    if (!module) return false;

    // The header's own declarations report nothing to the importing document.
    ErrorHandler& slot = m_ctx->error_handler;
    ErrorHandler saved = std::exchange(slot, [module](Error error) { module->add_error(std::move(error), ast::Module::kAllErrors); });
    ScopeExit restore([&] { slot = std::move(saved); });
    Resolver resolver(m_ctx);
    resolver.resolve(module);
    // A header that gave nothing but faults leaves its names unlooked-for.
    return faults.empty() || !module->exports.empty();
}

}  // namespace zk
