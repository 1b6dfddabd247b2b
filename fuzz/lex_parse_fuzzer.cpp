// Feeds arbitrary bytes through the front end as one request of the format
// road would: lexer, parser (in normal and format mode) and, for a module that
// parsed cleanly, the formatter. Any crash, sanitizer report, leak or hang is
// a fault, and so is a parse whose tree or errors change when the first pass
// steps over bodies with the lexer's brace table instead of counting braces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ast_printer/printer.h"
#include "context/compilation_context.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"

namespace {

struct ParseSummary {
    size_t errors = 0;
    size_t nodes = 0;
    size_t decls = 0;
    bool operator==(const ParseSummary&) const = default;
};

ParseSummary parse_once(const std::string& text, zk::Revision revision, bool format_mode, bool brace_table) {
    auto buffer = zk::io::Buffer::from_string(text);
    zk::Tokenization tokens;
    zk::Lexer lexer(&buffer, &tokens, revision);
    lexer.tokenize();
    if (tokens.error) return {};

    zk::CompilationContext ctx(revision);
    zk::Resolver resolver = ctx.create_resolver();
    resolver.context_init_primitives();
    zk::ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    zk::ast::Package* package = ctx.packages.create();
    package->kind = zk::ast::PackageKind::DEFAULT;
    zk::ast::Module* module = package->add_module();
    module->package = package;
    module->filename = "fuzz.zs";
    module->scope = scopes.get_scope();
    module->comments = tokens.comments;

    size_t errors = 0;
    zk::ParseContext pctx;
    pctx.module = module;
    pctx.allocator = &ctx;
    pctx.resolver = &scopes;
    pctx.format_mode = format_mode;
    pctx.revision = revision;
    pctx.error_handler = [&errors](zk::Error) { ++errors; };
    pctx.add_token_results(tokens.tokens);
    if (brace_table) pctx.braces = std::move(tokens.braces);
    zk::Parser parser(&pctx);
    zk::ast::Node* root = parser.parse();
    if (format_mode && errors == 0 && root) {
        zk::AstPrinter printer(root, revision);
        printer.m_comments = &module->comments;
        (void)printer.format_to_string();
    }
    return {errors, ctx.ast_nodes.size(), root ? root->data.root->top_level_decls.size() : 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (auto revision : {zk::Revision::Earlier, zk::Revision::Later}) {
        const ParseSummary skipped = parse_once(text, revision, false, true);
        const ParseSummary scanned = parse_once(text, revision, false, false);
        if (!(skipped == scanned)) __builtin_trap();
        parse_once(text, revision, true, true);
    }
    return 0;
}
