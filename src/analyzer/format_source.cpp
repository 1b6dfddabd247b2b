/*
 * Parses a buffer into a module, which `format_document` prints only if it has no errors.
 */
#include "analyzer/analyzer.h"

namespace zk {

ast::Module* Analyzer::format_source(ast::Package* package, io::Buffer* src, const std::string& file_name) {
    ast::Module* module = m_ctx.module_from_path(package, file_name, false);
    if (!module) return nullptr;
    // Errors are stored on the module, so a non-null result may still have failed to parse.
    m_ctx.lex_and_parse(module, src, true,
                        [module](Error error) { module->add_error(std::move(error), ast::Module::kAllErrors); });
    return module;
}

}  // namespace zk
