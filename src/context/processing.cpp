// Source processing: one source text becomes a module of a package, lexed,
// parsed and resolved, with every diagnostic for it kept on the module.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "ast_printer/printer.h"
#include "context/compilation_context.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/scope_resolver.h"
#include "util/scope_guard.h"

namespace zk {

namespace {


[[noreturn]] void print_and_exit(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

std::string CompilationContext::source_module_key(const std::string& path) {
    std::filesystem::path key;
    for (const std::filesystem::path& piece : std::filesystem::absolute(path)) {
        if (piece != ".") key /= piece;
    }
    return key.string();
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
        std::string message = fmt::format("module {} already exists", global_id);
        if (exit_on_error) print_and_exit(fmt::format("{}:{}:{}: error: {}\n", module->display_path(), 1, 1, message));
        Error error;
        error.message = std::move(message);
        error.pos = Pos{1, 1, -1};
        error.range = 1;
        module->add_error(std::move(error));
        return module;
    }

    Tokenization tokenization;
    {
        Lexer lexer(src, &tokenization, revision);
        lexer.tokenize();
    }
    module->comments = std::move(tokenization.comments);
    if (tokenization.error) {
        if (exit_on_error) {
            print_and_exit(fmt::format("{}:{}:{}: error: {}\n", module->display_path(),
                                       tokenization.error_pos.line_number(), tokenization.error_pos.col_number(),
                                       *tokenization.error));
        }
        // The lexer keeps only its last error; the module gets that one
        // alone and no tokens, since nothing is parsed.
        Error error;
        error.message = std::move(*tokenization.error);
        error.pos = tokenization.error_pos;
        error.range = 1;
        module->add_error(std::move(error));
        return module;
    }

    Resolver resolver = create_resolver();
    ScopeResolver scopes(&resolver);
    module->scope = scopes.get_scope();
    module->import_scope = create_scope(module->scope);

    ParseContext parse_ctx;
    parse_ctx.module = module;
    parse_ctx.allocator = this;
    parse_ctx.resolver = &scopes;
    parse_ctx.debug_mode = false;
    parse_ctx.format_mode = false;
    parse_ctx.error_handler = collect;
    parse_ctx.revision = revision;
    parse_ctx.use_tokens(adopt_tokens(std::move(tokenization.tokens)), std::move(tokenization.braces));
    {
        Parser parser(&parse_ctx);
        parser.parse();
    }
    module->tokens = std::move(parse_ctx.tokens);

    if (!(flags & FLAG_PRINT_AST)) {
        resolver.resolve(module);
    } else if (module->errors.empty()) {
        print_ast(module->root, revision);
        resolver.resolve(module);
    }
    return module;
}

}  // namespace zk
