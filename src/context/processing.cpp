// Source processing: one source text becomes a module of a package, lexed,
// parsed and resolved, with every diagnostic for it kept on the module.

#include <filesystem>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "ast_printer/printer.h"
#include "context/compilation_context.h"
#include "errors/embedded_host.h"
#include "errors/messages.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"
#include "util/scope_guard.h"

namespace zk {

std::string CompilationContext::source_module_key(const std::string& path) {
    std::filesystem::path key;
    for (const std::filesystem::path& piece : std::filesystem::absolute(path)) {
        if (piece != ".") key /= piece;
    }
    return key.string();
}

bool CompilationContext::lex_and_parse(ast::Module* module, io::Buffer* src, bool format_mode,
                                       const ErrorHandler& on_error) {
    Tokenization tokenization;
    {
        Lexer lexer(src, &tokenization, revision);
        lexer.tokenize();
    }
    module->comments = std::move(tokenization.comments);
    if (tokenization.error) {
        // The lexer keeps only its last error; the module gets that one
        // alone and no tokens, since nothing is parsed.
        Error error;
        error.message = std::move(*tokenization.error);
        error.pos = tokenization.error_pos;
        error.range = 1;
        if (!on_error) fail_without_handler(module->display_path(), error);
        on_error(std::move(error));
        return false;
    }

    ScopeResolver scopes(this, resolve_ctx.builtins);
    module->scope = scopes.get_scope();
    module->import_scope = create_scope(module->scope);

    ParseContext parse_ctx;
    parse_ctx.module = module;
    parse_ctx.allocator = this;
    parse_ctx.resolver = &scopes;
    parse_ctx.debug_mode = false;
    parse_ctx.format_mode = format_mode;
    parse_ctx.error_handler = on_error;
    parse_ctx.revision = revision;
    parse_ctx.end_of_input = tokenization.end_of_input;
    parse_ctx.use_tokens(adopt_tokens(std::move(tokenization.tokens)), std::move(tokenization.braces));
    {
        Parser parser(&parse_ctx);
        parser.parse();
    }
    module->tokens = std::move(parse_ctx.tokens);
    return true;
}

ast::Module* CompilationContext::process_source(ast::Package* package, io::Buffer* src, const std::string& path) {
    ast::Module* module = module_from_path(package, path, false);
    // The first module of a path stays its registered one.
    const std::string key = source_module_key(path);
    if (!source_modules.get(key)) source_modules[key] = module;
    const bool exit_on_error = (flags & FLAG_EXIT_ON_ERROR) != 0;

    // The resolver's error handler goes back, present or absent as it was, on
    // every way out of processing, an exception passing through included.
    // Resolving a module processes its imports through nested calls, and
    // each must hand the importer its own handler back.
    ErrorHandler saved_handler = std::move(resolve_ctx.error_handler);
    ScopeExit restore([&] { resolve_ctx.error_handler = std::move(saved_handler); });
    ErrorHandler collect;
    if (!exit_on_error) {
        collect = [module](Error error) { module->add_error(std::move(error)); };
    }
    // Without a handler every diagnostic prints itself and ends the process.
    resolve_ctx.error_handler = collect;

    const std::string global_id = module->global_id();
    if (module_map.get(global_id)) {
        Error error;
        error.message = fmt::format(errors::MODULE_ALREADY_EXISTS, global_id);
        error.range = 1;
        if (exit_on_error) {
            error.pos = Pos{0, 1, -1};  // printed as the first line
            fail_without_handler(module->display_path(), error);
        }
        error.pos = Pos{1, 1, -1};
        module->add_error(std::move(error));
        return module;
    }

    if (!lex_and_parse(module, src, false, collect)) return module;

    Resolver resolver = create_resolver();
    if (!(flags & FLAG_PRINT_AST)) {
        resolver.resolve(module);
    } else if (module->errors.empty()) {
        print_ast(module->root, revision);
        resolver.resolve(module);
    }
    return module;
}

}  // namespace zk
