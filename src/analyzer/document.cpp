// The two roads a document of the editor takes through the facade.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/core.h>

#include "analyzer/analyzer.h"
#include "analyzer/package_config_search.h"
#include "ast_printer/printer.h"
#include "errors/messages.h"

namespace zk {

namespace {

// Whether `a` and `b` name the same existing file. "Not found" is an answer;
// any other failure of the status query is a runtime error. A path that
// cannot be made canonical counts as different.
bool same_existing_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string* path : {&a, &b}) {
        fs::file_status status = fs::status(*path, ec);
        if (ec && status.type() != fs::file_type::not_found) {
            throw fs::filesystem_error(errors::FILE_STATUS_UNKNOWN, *path, ec);
        }
        if (!fs::exists(status)) return false;
    }
    fs::path canonical_a = fs::canonical(a, ec);
    if (ec) return false;
    fs::path canonical_b = fs::canonical(b, ec);
    if (ec) return false;
    return canonical_a == canonical_b;
}

// The module lookup names only the extension it did not know, which says
// nothing for a path without one: the editor's user also learns which
// extensions are modules.
void require_module_extension(const std::string& input_file) {
    const std::string extension = std::filesystem::path(input_file).extension().string();
    try {
        (void)ast::Module::kind_from_extension(extension);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(fmt::format(errors::UNKNOWN_DOCUMENT_EXTENSION, extension));
    }
}

}  // namespace

ast::Module* Analyzer::process_document(const std::string& input_file, io::Buffer* src) {
    const bool is_runtime = same_existing_file(input_file, m_ctx.get_stdlib_path("runtime.zs"));
    try {
        if (is_runtime) return build_runtime_from_source(src);
        build_runtime();
    } catch (const std::runtime_error& error) {
        // Without a root the standard library is looked for below the working
        // directory, and "unable to open file" alone does not tell why.
        if (!m_ctx.root_path.empty()) throw;
        throw std::runtime_error(fmt::format(errors::NO_ROOT_CONFIGURED, error.what()));
    }
    ast::Package* package = add_package(".");
    load_package_config(&m_ctx, package, input_file);
    require_module_extension(input_file);
    import_native_modules(package);
    return process_source(package, src, input_file);
}

FormattedDocument Analyzer::format_document(const std::string& input_file, io::Buffer* src) {
    ast::Package* package = add_package(".");
    load_package_config(&m_ctx, package, input_file);
    require_module_extension(input_file);
    FormattedDocument document;
    document.module = format_source(package, src, input_file);
    if (document.module && document.module->errors.empty() && document.module->root) {
        AstPrinter printer(document.module->root, m_ctx.revision);
        printer.m_comments = &document.module->comments;
        printer.m_max_line_length = 100;
        document.formatted = printer.format_to_string();
    }
    return document;
}

}  // namespace zk
