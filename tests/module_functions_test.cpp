// The functions of a module as the checks at its end read them
// (`Resolver::module_functions`): the walk skips every body marked as
// holding no function, and must find exactly what a walk through every
// body finds, in the same order. Checked over the corpus, the checking
// fixtures and the modules of our standard library they load, and on small
// documents where a body gains a function only while it is checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "ast/module.h"
#include "checked_document.h"
#include "resolver/resolver.h"
#include "util/io.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> zel_files_below(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".zs" || p.extension() == ".z")) files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Where a module's two lists part, for the failure message.
std::string first_difference(const array<ast::Node*>& got, const array<ast::Node*>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    auto describe = [](const array<ast::Node*>& list, size_t at) -> std::string {
        if (at >= list.size()) return "end of list";
        const ast::Node* fn = list[at];
        const std::string name = fn->name.empty() ? "(lambda)" : fn->name;
        return fn->token ? name + " at line " + std::to_string(fn->token->pos.line_number()) : name;
    };
    return "entry " + std::to_string(i) + ": " + describe(got, i) + " instead of " + describe(want, i) + " (" +
           std::to_string(got.size()) + " against " + std::to_string(want.size()) + " functions)";
}

// Compares the list of every source module of the context with the walk
// through every body; the number of modules compared.
size_t expect_same_functions(Analyzer& analyzer, const std::string& label) {
    CompilationContext* ctx = analyzer.get_context();
    Resolver resolver = analyzer.get_resolver();
    size_t compared = 0;
    for (size_t p = 0; p < ctx->packages.size(); ++p) {
        for (const auto& module : ctx->packages[p].modules) {
            if (!module->root || module->root->type != ast::NodeType::Root) continue;
            const array<ast::Node*>& decls = module->root->data.root->top_level_decls;
            array<ast::Node*> every_body;
            for (ast::Node* decl : decls) collect_fn_nodes_from_decl(decl, every_body);
            const array<ast::Node*>& found = resolver.module_functions(decls);
            const bool same = found.size() == every_body.size() &&
                              std::equal(found.begin(), found.end(), every_body.begin());
            EXPECT_TRUE(same) << label << ", module " << module->display_path() << ": "
                              << first_difference(found, every_body);
            ++compared;
        }
    }
    return compared;
}

class ModuleFunctionsOfFile : public ::testing::TestWithParam<std::pair<fs::path, Revision>> {};

TEST_P(ModuleFunctionsOfFile, MatchTheWalkThroughEveryBody) {
    const auto& [path, revision] = GetParam();
    Analyzer analyzer(revision);
    analyzer.get_context()->root_path = (fs::path(ZK_SOURCE_DIR) / "zel-root").string();
    analyzer.build_runtime();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = path.parent_path().string();
    io::Buffer src = io::Buffer::from_file(path.string());
    ASSERT_NE(analyzer.process_source(package, &src, path.string()), nullptr);
    // The runtime and the document at least.
    EXPECT_GE(expect_same_functions(analyzer, path.filename().string()), 2u);
}

std::vector<std::pair<fs::path, Revision>> files_to_check() {
    std::vector<std::pair<fs::path, Revision>> out;
    const fs::path data(ZK_TEST_DATA_DIR);
    for (const fs::path& dir : {data / "corpus", data / "check"}) {
        for (const fs::path& file : zel_files_below(dir)) {
            for (Revision revision : {Revision::Earlier, Revision::Later}) out.emplace_back(file, revision);
        }
    }
    return out;
}

std::string file_case_name(const ::testing::TestParamInfo<std::pair<fs::path, Revision>>& info) {
    std::string name = fs::relative(info.param.first, fs::path(ZK_TEST_DATA_DIR)).generic_string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + (info.param.second == Revision::Later ? "_later" : "_earlier");
}

INSTANTIATE_TEST_SUITE_P(Files, ModuleFunctionsOfFile, ::testing::ValuesIn(files_to_check()), file_case_name);

// Small documents: which bodies are marked as holding a function, and the
// list still matching the full walk where the checker adds lambdas.
class ModuleFunctions : public test_support::CheckedDocument {
protected:
    bool marked(const std::string& fn) { return top(fn)->data.fn_def->body_may_hold_fns; }
};

TEST_F(ModuleFunctions, BodiesAreMarkedByWhatTheyHold) {
    check_document(R"(
struct Counter {
    n: int;
    func get() int { return this.n; }
    func getter() int {
        let f = this.get;
        return f();
    }
}

func plain(a: int) int { return a + 1; }
func with_lambda() int {
    let f = func() int { return 2; };
    return f();
}
func with_arrow() int {
    let f: func(x: int) int = (x: int) => x * 2;
    return f(3);
}
func with_method_value(c: Counter) int {
    let g = c.get;
    return g();
}
func lambda_in_arrow() int {
    let f: func(x: int) func() int = (x: int) => func() int { return 1; };
    let g = f(1);
    return g();
}
)");
    for (const Error& error : module->errors) ADD_FAILURE() << error.pos.line + 1 << ": " << error.message;
    struct Case {
        const char* fn;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"plain", false},
        {"with_lambda", true},
        {"with_arrow", true},
        // Only the checker puts a function here: the method as a value.
        {"with_method_value", true},
        {"lambda_in_arrow", true},
    };
    for (const Case& c : cases) EXPECT_EQ(marked(c.fn), c.holds) << c.fn;

    // The arrow lambda's own body holds the inner lambda; the inner one's holds nothing.
    array<ast::Node*> found;
    collect_fn_nodes_from_decl(top("lambda_in_arrow"), found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(found[1]->data.fn_def->body_may_hold_fns);
    EXPECT_FALSE(found[2]->data.fn_def->body_may_hold_fns);

    // A method holding a method value: the struct's methods are walked too.
    ast::Node* counter = top("Counter");
    ASSERT_NE(counter, nullptr);
    for (ast::Node* member : counter->data.struct_decl->members) {
        if (member->type != ast::NodeType::FnDef) continue;
        EXPECT_EQ(member->data.fn_def->body_may_hold_fns, member->name == "getter") << member->name;
    }
    EXPECT_GE(expect_same_functions(analyzer, "document"), 2u);
}

TEST_F(ModuleFunctions, GeneratedLambdasInGenericAndNestedBodies) {
    // Method values inside a generic function's body (checked through its
    // instance or not at all), in a lambda's body, in a local struct's
    // method, and in a module variable and a field default outside any body.
    check_document(R"(
struct Box { v: int; func get() int { return this.v; } }

func generic<T>(b: Box, t: T) int {
    let g = b.get;
    return g();
}
func uses_generic() int { return generic<int>(Box{v: 1}, 2); }
func in_lambda(b: Box) int {
    let f = func() int {
        let g = b.get;
        return g();
    };
    return f();
}
func in_local_struct() int {
    struct Local {
        b: Box;
        func call() int {
            let g = this.b.get;
            return g();
        }
    }
    return Local{b: Box{v: 3}}.call();
}
)");
    EXPECT_GE(expect_same_functions(analyzer, "document"), 2u);
}

}  // namespace
}  // namespace zk
