// The parser bounds the depth of every tree it builds, chains built in loops
// included, so that a recursive walk over the tree (the formatter, constant
// folding, resolution) runs in a small stack whatever the input.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "analyzer/semantic_tokens.h"
#include "ast_printer/printer.h"
#include "lexer/lexer.h"
#include "parser_harness.h"
#include "util/io.h"
#include "small_stack.h"
#include "test_paths.h"

namespace zk::test {
namespace {

constexpr const char* kTooDeep = "expression nested too deeply";
constexpr int kLimit = Parser::MAX_NESTING_DEPTH;

// A source made of `head`, `count` copies of `unit` and `tail`.
std::string repeat(const std::string& head, const std::string& unit, int count, const std::string& tail) {
    std::string text = head;
    text.reserve(head.size() + unit.size() * static_cast<size_t>(count) + tail.size());
    for (int i = 0; i < count; ++i) text += unit;
    return text + tail;
}

// The height of a tree read off its S-expression dump: the deepest nesting
// of parentheses outside quoted text. A parenthesis opens for every node
// with children (and for some lists), so this is at least the tree height
// less one.
int dump_height(const std::string& dump) {
    int depth = 0;
    int deepest = 0;
    char quote = 0;
    for (size_t i = 0; i < dump.size(); ++i) {
        const char c = dump[i];
        if (quote) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')') {
            --depth;
        }
    }
    return deepest;
}

int count_too_deep(const std::vector<std::string>& messages) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), kTooDeep));
}

int count_too_deep(const std::vector<Error>& errors) {
    std::vector<std::string> messages;
    for (const Error& e : errors) messages.push_back(e.message);
    return count_too_deep(messages);
}

// A deep text inside a function body: `head`, `open` and `close` each
// repeated (the first all before the second), `middle` between them, then
// `tail`.
struct DeepCase {
    const char* name;
    const char* head;
    const char* open;
    const char* middle;
    const char* close;
    const char* tail;
};

// Chains built in loops.
const DeepCase kChains[] = {
    {"member", "let x = a", "", "", ".b", ";"},
    {"optional member", "let x = a", "", "", "?.b", ";"},
    {"call", "let x = f", "", "", "()", ";"},
    {"call with argument", "let x = f", "", "", "(1)", ";"},
    {"method call", "let x = a", "", "", ".m()", ";"},
    {"generic call", "let x = f", "", "", "<int>()", ";"},
    {"index", "let x = a", "", "", "[0]", ";"},
    {"slice", "let x = a", "", "", "[0..1]", ";"},
    {"unwrap", "let x = a", "", "", "!", ";"},
    {"increment", "a", "", "", "++", ";"},
    {"cast", "let x = a", "", "", " as int", ";"},
    {"sum", "let x = a", "", "", " + b", ";"},
    {"product", "let x = a", "", "", " * b", ";"},
    {"comparison", "let x = a", "", "", " < b", ";"},
    {"coalesce", "let x = a", "", "", " ?? b", ";"},
    {"ternary", "let x = ", "c ? a : ", "b", "", ";"},
    {"pointer type", "let x: ", "*", "int", "", " = a;"},
    {"reference type", "let x: ", "& ", "int", "", " = a;"},
    {"optional type", "let x: ", "?", "int", "", " = a;"},
    {"fixed array type", "let x: ", "[4]", "int", "", " = a;"},
    {"qualified type", "let x: a", "", "", ".b", " = a;"},
};

// Recursion (brackets, blocks, lambdas, statements) around short chains:
// each chain must add to the depth of what it wraps.
const DeepCase kMixtures[] = {
    {"member chains in parentheses", "let x = ", "(", "a", ".b.b.b.b.b)", ";"},
    {"call chains in arguments", "let x = ", "f(", "a", ").g(b).h(c)", ";"},
    {"sums in parentheses", "let x = ", "(a + ", "b", " + c + d)", ";"},
    {"index chains in an index", "let x = ", "a[", "0", "][0][0][0]", ";"},
    {"casts around parentheses", "let x = ", "(", "a", " as int as int)", ";"},
    {"lambda bodies", "let x = ", "func() int { return a.b.b + ", "1", "; }().b", ";"},
    {"arrow lambdas", "let x = ", "() => a.b + (", "c", ")", ";"},
    {"blocks with declarations", "", "{ let y = a.b.b.b; ", "", "}", ""},
    {"pack expansions", "let x = ", "f(...", "a", ").b", ";"},
    {"generic calls in arguments", "let x = ", "k(", "1", ")", ";\n}\nfunc k<T>(n: T) T {\n    return n;"},
    {"calls in arguments", "let x = ", "h(", "1", ")", ";\n}\nfunc h(n: int) int {\n    return n;"},
    {"ternaries in parentheses", "let x = ", "(c ? a.b : ", "b", ").c", ";"},
    {"try and catch", "let x = ", "try a.b catch (", "c", ").d", ";"},
    {"types in grouping parentheses", "let x: ", "*(?(", "int", "))", " = a;"},
    {"generic type arguments", "let x: ", "A<*B<", "int", ">>", " = a;"},
    {"generic instances in type arguments", "let x: ", "Box<", "int", ">", " = a;\n}\nstruct Box<T> {\n    value: T;"},
    {"function types", "let x: ", "func(p: *int) ", "int", "", " = a;"},
    {"lambda parameters", "let x = ", "func(p: int = ", "1", ") {}.b", ";"},
    {"if in if", "", "if a.b.b { ", "", "}", ""},
    {"array literals", "let x = ", "[a.b, ", "c", "].d", ";"},
    {"nested struct patterns", "let ", "{a: ", "b", "}",
     " = make_s();\n}\nstruct S {\n    a: *S;\n}\nfunc make_s() S {\n    return make_s();"},
};

std::string deep_text(const DeepCase& c, int count) {
    std::string text = std::string("func f() {\n") + c.head;
    text = repeat(text, c.open, count, c.middle);
    return repeat(text, c.close, count, std::string(c.tail) + "\n}\n");
}

std::vector<DeepCase> all_deep_cases() {
    std::vector<DeepCase> cases(std::begin(kChains), std::end(kChains));
    cases.insert(cases.end(), std::begin(kMixtures), std::end(kMixtures));
    return cases;
}

// One test per chain and mixture: the long inputs are spread over the
// shards that run the tests in parallel.
class DeepCaseTest : public testing::TestWithParam<DeepCase> {};

std::string deep_case_name(const testing::TestParamInfo<DeepCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Every, DeepCaseTest, testing::ValuesIn(all_deep_cases()), deep_case_name);

// Every chain and every mixture, however long, stops at the limit with one
// error, and the tree handed on is no deeper than the limit.
TEST_P(DeepCaseTest, StopsAtTheLimit) {
    const DeepCase& c = GetParam();
    for (Revision revision : {Revision::Earlier, Revision::Later}) {
        ParseHarness h(deep_text(c, 100000) + "func g() { return; }\n", {.revision = revision});
        ast::Node* root = h.parse_module();
        EXPECT_EQ(count_too_deep(h.error_records()), 1) << c.name << testing::PrintToString(h.errors());
        // The Error node standing for the skipped rest may sit one level
        // past the limit, and the dump opens parentheses of its own for
        // a parameter list.
        EXPECT_LE(dump_height(sexpr(root)), kLimit + 3) << c.name;
    }
}

// Real code far from the limit parses as before.
TEST(ParserDepthTest, LongButOrdinaryChainsParseCleanly) {
    const DeepCase cases[] = {
        {"200-term sum", "let x = a", "", "", " + b", ";"},
        {"100-link method chain", "let x = a", "", "", ".m(1, b.c)", ";"},
        {"200-link member chain", "let x = a", "", "", ".b", ";"},
        {"100 casts", "let x = a", "", "", " as int", ";"},
        {"50 nested parentheses", "let x = ", "(a + ", "b", ")", ";"},
        {"30 nested lambdas", "let x = ", "func() int { return ", "1", "; }()", ";"},
    };
    const int counts[] = {199, 100, 200, 100, 50, 30};
    for (size_t i = 0; i < std::size(cases); ++i) {
        ParseHarness h(deep_text(cases[i], counts[i]));
        h.parse_module();
        EXPECT_EQ(h.errors(), Errors{}) << cases[i].name;
    }
}

// The error names the token where the chain stopped; what follows up to the
// end of the enclosing bracket is skipped and the rest of the file parses.
TEST(ParserDepthTest, TheChainStopsWhereTheLimitIsReached) {
    ParseHarness h(repeat("func f() { g(a", ".b", 1000, "); }\nfunc g() { return; }\n"));
    ast::Node* root = h.parse_module();
    ASSERT_EQ(h.errors().size(), 1u) << testing::PrintToString(h.errors());
    const Error& error = h.error_records()[0];
    EXPECT_EQ(error.message, kTooDeep);
    // Each ".b" is two characters, the first dot at column 15: the stop is
    // at one of the dots, before the limit's worth of them.
    EXPECT_LT(error.pos.col, 15 + 2 * kLimit);
    EXPECT_EQ((error.pos.col - 15) % 2, 0) << error.pos.col;
    ASSERT_EQ(root->data.root->top_level_decls.size(), 2u);
    EXPECT_EQ(sexpr(root->data.root->top_level_decls[1]), "(fn g () :body (block (return)))");
}

// ---- The whole pipeline on a small stack ----------------------------------------

using zk_test::kRoot;

using zk::test_support::on_small_stack;

struct PipelineResult {
    std::vector<std::string> analyzed;   // messages of the analyzed module
    std::vector<std::string> formatted;  // messages of the format road
    size_t printed = 0;                  // length of the text printed from the format road's tree
    size_t coloured = 0;                 // length of the analyzed module's semantic-token text
};

// Lex, parse and resolve the text as a module over the runtime and colour its
// tokens, then parse it on the format road and print its tree, as the add-on
// does.
PipelineResult run_pipeline(const std::string& text, Revision revision) {
    PipelineResult result;
    {
        Analyzer analyzer(revision);
        analyzer.get_context()->root_path = kRoot;
        analyzer.build_runtime();
        ast::Package* package = analyzer.add_package("app");
        package->src_path = "/virtual/app";
        io::Buffer src = io::Buffer::from_string(text);
        ast::Module* module = analyzer.process_source(package, &src, "/virtual/app/doc.zs");
        for (const Error& e : module->errors) result.analyzed.push_back(e.message);
        result.coloured = semantic_tokens(module).view().size();
    }
    {
        Analyzer analyzer(revision);
        analyzer.get_resolver().context_init_primitives();
        ast::Package* package = analyzer.add_package("app");
        package->src_path = "/virtual/app";
        io::Buffer src = io::Buffer::from_string(text);
        ast::Module* module = analyzer.format_source(package, &src, "/virtual/app/doc.zs");
        for (const Error& e : module->errors) result.formatted.push_back(e.message);
        AstPrinter printer(module->root, revision);
        printer.m_comments = &module->comments;
        printer.m_max_line_length = 100;
        result.printed = printer.format_to_string().size();
    }
    return result;
}

TEST_P(DeepCaseTest, PipelineRunsOnASmallStack) {
    const DeepCase& c = GetParam();
    for (Revision revision : {Revision::Earlier, Revision::Later}) {
        const std::string text = deep_text(c, 100000);
        PipelineResult result;
        on_small_stack([&] { result = run_pipeline(text, revision); });
        EXPECT_EQ(count_too_deep(result.analyzed), 1) << c.name;
        EXPECT_EQ(count_too_deep(result.formatted), 1) << c.name;
        EXPECT_GT(result.printed, 0u) << c.name;
        EXPECT_GT(result.coloured, 2u) << c.name;
    }
}

}  // namespace
}  // namespace zk::test
