// The native-module step of the document road: the modules that
// "package.jsonc" builds from C headers.

#include <utility>

#include "analyzer/analyzer.h"
#include "c_importer/c_importer.h"
#include "c_importer/native_module.h"
#include "package_config/package_config.h"

namespace zk {

void Analyzer::import_native_modules(ast::Package* package) {
    if (!package || !package->config || !package->config->c_interop) return;
    const PackageConfig& config = *package->config;
    // The map's order is the names' byte order. "link" and "pkg_config" are
    // never read: the importer only reads declarations.
    for (const auto& [name, entry] : config.c_interop->native_modules) {
        CImportConfig import_config;
        import_config.symbols = entry.symbols;
        import_config.include_paths = entry.include_paths;
        import_config.base_directory = config.directory;
        CImporter importer;
        for (const std::string& header : entry.includes) importer.import_header_by_name(header, import_config);

        array<std::string> faults;
        for (const std::string& fault : importer.faults()) faults.add(fault);
        ast::Module* module = create_native_module(&m_ctx, name, importer.functions(), importer.enum_constants(),
                                                   importer.macros(), importer.structs(), importer.typedefs(),
                                                   &faults);
        for (std::string& fault : faults) {
            Error error;
            error.message = std::move(fault);
            module->add_error(std::move(error), ast::Module::kAllErrors);
        }
        resolve_module(module, true);
        m_ctx.module_map[name] = module;
    }
}

}  // namespace zk
