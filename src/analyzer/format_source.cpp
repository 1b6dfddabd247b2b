#include "analyzer/analyzer.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/scope_resolver.h"

namespace zk {

ast::Module* Analyzer::format_source(ast::Package* package, io::Buffer* src, const std::string& file_name) {
    ast::Module* module = m_ctx.module_from_path(package, file_name, false);
    if (!module) return nullptr;

    Tokenization tokens;
    Lexer lexer(src, &tokens, m_ctx.revision);
    lexer.tokenize();
    module->comments = std::move(tokens.comments);
    if (tokens.error) {
        module->add_error(Error{*tokens.error, tokens.error_pos, 1, {}}, ast::Module::kAllErrors);
        return module;
    }

    Resolver resolver = get_resolver();
    ScopeResolver scopes(&resolver);
    module->scope = scopes.get_scope();
    module->import_scope = m_ctx.create_scope(module->scope);

    ParseContext pctx;
    pctx.module = module;
    pctx.allocator = &m_ctx;
    pctx.resolver = &scopes;
    pctx.debug_mode = false;
    pctx.format_mode = true;
    pctx.revision = m_ctx.revision;
    pctx.error_handler = [module](Error error) { module->add_error(std::move(error), ast::Module::kAllErrors); };
    pctx.use_tokens(m_ctx.adopt_tokens(std::move(tokens.tokens)), std::move(tokens.braces));
    Parser parser(&pctx);
    parser.parse();
    return module;
}

}  // namespace zk
