// Module loading: imports of sibling, package and std modules, what each
// import and re-export form binds, missing symbols and modules, import cycles,
// files that cannot be loaded, import chains deeper than loading may nest,
// the reflection type, and the folding of compile-time constants.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "analyzer/analyzer.h"
#include "parser/parser.h"
#include "temp_tree.h"
#include "util/pattern.h"
#include "test_paths.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

using zk_test::kRoot;

// A test writes its source files into a scratch directory, then analyzes one of them as a document
// of package "app", whose source path is that directory. The runtime is already built from the
// real standard library when the test body starts, so "std/..." imports find modules there. Tests
// then read the returned module's errors, imports and resolved symbols, or count the modules kept
// in the context.
class ModuleLoadingTest : public ::testing::Test {
protected:
    // The order matters: building the runtime reads the standard library's files below root_path,
    // so the path has to be set first. The package gets the scratch directory as its source path
    // before a test processes a file of it.
    ModuleLoadingTest() {
        ctx = analyzer.get_context();
        ctx->root_path = kRoot;
        analyzer.build_runtime();
        package = ctx->add_package("app");
        package->src_path = tree.str();
    }

    // The file has to be written to the tree beforehand, since its text is read back from disk
    // here. The module is processed under the same path that an import of the file leads to, which
    // is what lets the counting by path below notice a second module for it.
    ast::Module* process_file(const std::string& relative) {
        const std::string path = tree.str(relative);
        io::Buffer src = io::Buffer::from_file(path);
        return analyzer.process_source(package, &src, path);
    }

    // How many modules of any package were made for `relative`.
    int modules_for(const std::string& relative) { return count_modules(*ctx, tree.str(relative)); }

public:
    // Goes through the modules of each package in the map, so a file that was loaded again under
    // another package would count twice. The comparison yields a bool that is added as 0 or 1. It
    // takes the context as an argument because the cycle test counts in an analyzer of its own.
    static int count_modules(CompilationContext& cc, const std::string& path) {
        int count = 0;
        for (auto& entry : cc.package_map) {
            for (auto& module : entry.second->modules) count += module->full_path() == path;
        }
        return count;
    }

protected:

    // Imports without a symbol list are passed over, so this gives the first name listed by the
    // first import that lists names, or null if there is none.
    static ast::Node* first_symbol(ast::Module* module) {
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            if (decl->type == ast::NodeType::ImportDecl && !decl->data.import_decl->symbols.empty()) {
                return decl->data.import_decl->symbols[0];
            }
        }
        return nullptr;
    }

    // Declared before the analyzer and therefore destroyed after it: the files stay on disk for as
    // long as the analyzer exists.
    zk_test::TempTree tree;
    Analyzer analyzer;
    CompilationContext* ctx = nullptr;
    ast::Package* package = nullptr;
};

// Both ways to reach a module are met in one document: a path relative to the importing file, and
// a name in the standard library that the runtime has loaded before.
TEST_F(ModuleLoadingTest, SiblingAndStdImportsResolveTheirSymbols) {
    tree.file("util.zs", "export func helper() {}\n");
    tree.file("main.zs",
              "import { helper } from \"./util\";\n"
              "import { Copy } from \"std/ops\";\n");
    ast::Module* main = process_file("main.zs");
    // The streamed text is evaluated only when the assertion fails, and then there is an errors[0]
    // to read.
    ASSERT_TRUE(main->errors.empty()) << main->errors[0].message;
    ASSERT_EQ(main->imports.size(), 2u);
    EXPECT_EQ(main->imports[0]->full_path(), tree.str("util.zs"));
    EXPECT_EQ(main->imports[1]->global_id(), "std.ops");

    int found = 0;
    // Each top-level declaration is read as an import without a look at its type. That holds
    // because main.zs consists of two imports; another kind of declaration added to it would need
    // a check here.
    for (ast::Node* decl : main->root->data.root->top_level_decls) {
        for (ast::Node* symbol : decl->data.import_decl->symbols) {
            ASSERT_NE(symbol->data.import_symbol->resolved_decl, nullptr);
            // Neither import uses an alias, so the name written in the import and the name of the
            // declaration must be equal.
            EXPECT_EQ(symbol->data.import_symbol->resolved_decl->name, symbol->data.import_symbol->name->get_name());
            ++found;
        }
    }
    // Without the count, the checks in the loop would pass unnoticed if the imports had lost their
    // symbols.
    EXPECT_EQ(found, 2);
    // The std module was already loaded by the runtime: one module, shared.
    EXPECT_EQ(main->imports[1], *ctx->source_modules.get(ctx->get_stdlib_path("std/ops.zs")));
}

// Two failures that must stay apart: a module that loads but lacks the name, and a module that
// does not exist. The first must not keep the second from being reported.
TEST_F(ModuleLoadingTest, MissingSymbolAndMissingModuleAreReportedAtTheirNodes) {
    tree.file("lib/util.zs", "export func helper() {}\n");
    tree.file("main.zs",
              "import { nothing } from \"./lib/util\";\n"
              "import { x } from \"./absent\";\n");
    ast::Module* main = process_file("main.zs");
    ASSERT_EQ(main->errors.size(), 2u);
    // The module is named by its path: the directory that holds its file.
    EXPECT_EQ(main->errors[0].message, "symbol 'nothing' not found in module '" + tree.str("lib") + "'");
    EXPECT_EQ(main->errors[0].pos.line, 0);
    EXPECT_EQ(main->errors[1].message, "module './absent' not found");
    EXPECT_EQ(main->errors[1].pos.line, 1);
    // The first symbol is 'nothing'. Its module was loaded, but the symbol has no declaration to
    // point to and stays null.
    EXPECT_EQ(first_symbol(main)->data.import_symbol->resolved_decl, nullptr);
}

// An import that leads back to a file still being processed must find the module already made for
// it. Otherwise the file would be processed again, and its import followed again, without end.
TEST_F(ModuleLoadingTest, ImportCyclesProcessEachFileOnce) {
    struct Case {
        const char* name;
        const char* main_text;
        const char* other_text;  // b.zs, or null
    };
    const Case cases[] = {
        {"a imports b imports a", "import { fb } from \"./b\";\nexport func fa() {}\n",
         "import { fa } from \"./a\";\nexport func fb() {}\n"},
        {"a imports itself", "import { fa as g } from \"./a\";\nexport func fa() {}\n", nullptr},
    };
    // Each case gets its own tree and analyzer, because both write a file named a.zs and a module
    // left from the first case would spoil the count of the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk_test::TempTree cycle_tree;
        Analyzer cycle_analyzer;
        CompilationContext* cc = cycle_analyzer.get_context();
        cc->root_path = kRoot;
        cycle_analyzer.build_runtime();
        ast::Package* app = cc->add_package("app");
        app->src_path = cycle_tree.str();
        // The document is on disk as well as in the buffer given to the analyzer, since the import
        // that closes the cycle looks for it by path.
        const std::string a = cycle_tree.file("a.zs", c.main_text);
        if (c.other_text) cycle_tree.file("b.zs", c.other_text);

        io::Buffer src = io::Buffer::from_file(a);
        ast::Module* doc = cycle_analyzer.process_source(app, &src, a);
        EXPECT_TRUE(doc->errors.empty()) << doc->errors[0].message;
        // The document is the one module of its file, also for the imports
        // that lead back to it.
        EXPECT_EQ(count_modules(*cc, a), 1);
        if (c.other_text) {
            EXPECT_EQ(count_modules(*cc, cycle_tree.str("b.zs")), 1);
        }
        // The import has to resolve although its module may be unfinished at that moment. In the
        // second case `g` stands for `fa` of the very document that holds the import.
        ast::Node* symbol = first_symbol(doc);
        ASSERT_NE(symbol->data.import_symbol->resolved_decl, nullptr);
    }
}

TEST_F(ModuleLoadingTest, LoadingTheSamePathTwiceProcessesOnce) {
    tree.file("util.zs", "export func helper() {}\n");
    tree.file("sub/x.zs", "import { helper } from \"../util\";\n");
    tree.file("main.zs", "import { helper } from \"./util\";\nimport { helper as h } from \"./util\";\n");
    ast::Module* main = process_file("main.zs");
    EXPECT_TRUE(main->errors.empty());
    EXPECT_EQ(modules_for("util.zs"), 1);

    // A scope that names just the importing module is enough to load a path as that module would,
    // so "./util" is taken relative to main.zs.
    ResolveScope scope;
    scope.module = main;
    Resolver resolver = analyzer.get_resolver();
    // The count is noted and compared later instead of being set against a fixed number: what
    // matters is that asking again for a module already imported adds no entry.
    const size_t imports = main->imports.size();
    ast::Module* util = resolver.load_and_import_module("./util", scope);
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(resolver.load_and_import_module("./util", scope), util);
    EXPECT_EQ(main->imports.size(), imports);
    // A path without a file gives null from this call, which leaves the caller to decide what to
    // report.
    EXPECT_EQ(resolver.load_module("./nothing", scope), nullptr);
    EXPECT_EQ(modules_for("util.zs"), 1);
}

// ---- Module files that cannot be loaded ---------------------------------------------

// A fresh analysis with its own scratch tree: the standard library of
// `root`, and a package "app" rooted at the tree.
struct FreshAnalysis {
    // Sets the root but reads nothing yet. Start-up is a separate step so that a test can catch
    // what it throws.
    explicit FreshAnalysis(const std::string& root = kRoot) {
        ctx = analyzer.get_context();
        ctx->root_path = root;
    }
    // Call this once before process(): until then `package` is null. When the runtime cannot be
    // built, the exception leaves from the first line and no package is added.
    void start() {
        analyzer.build_runtime();
        package = ctx->add_package("app");
        package->src_path = tree.str();
    }
    // The text goes to disk and is also analyzed from memory. The written file gives the document
    // a real path, against which its relative imports are resolved.
    ast::Module* process(const std::string& relative, const std::string& text) {
        const std::string path = tree.file(relative, text);
        io::Buffer src = io::Buffer::from_string(text);
        return analyzer.process_source(package, &src, path);
    }

    zk_test::TempTree tree;
    Analyzer analyzer;
    CompilationContext* ctx = nullptr;
    ast::Package* package = nullptr;
};

// Comparing the whole list at once also catches a diagnostic too many or one in the wrong order,
// which a check of single messages would miss. Lines count from 0.
std::vector<std::pair<std::string, int>> messages_and_lines(const ast::Module* module) {
    std::vector<std::pair<std::string, int>> out;
    for (const Error& e : module->errors) out.emplace_back(e.message, e.pos.line);
    return out;
}

// The expected wording is taken from the system's own text for the errno value, so the tests do
// not depend on how a platform phrases it.
std::string reason(int error_number) { return std::generic_category().message(error_number); }

// Whatever stands where an import leads, the import gets a diagnostic of its
// own and the rest of the document is analyzed as usual: the missing module
// on the next line is still reported.
TEST(ModuleFiles, ImportsOfFilesThatCannotBeLoadedAreDiagnostics) {
    // With 300 characters the name exceeds the 255 bytes that common file systems allow for one
    // path component. The lookup itself then fails with ENAMETOOLONG instead of finding no file.
    const std::string long_name(300, 'n');
    struct Case {
        const char* what;
        // Puts the obstacle into the tree of the case's own analysis. An empty function means that
        // the import's name alone is the trouble.
        std::function<void(const zk_test::TempTree&)> lay_out;
        std::string import;
        std::string message;
        bool runs_as_root;  // root reads whatever permissions say
    };
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // loader that did not look at the kind of file first would hang. The assertion leaves just
    // this lambda, not the test.
    auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; };
    // The two device links would deliver bytes without end if they were read. The oversized file
    // is one byte over the bound and is made by resizing, so no 64 MB of content have to be
    // written.
    const Case cases[] = {
        {"a pipe", [&](const zk_test::TempTree& t) { fifo(t.str("x.zs")); }, "./x",
         "module './x' is not a regular file", true},
        {"a link to /dev/zero",
         [](const zk_test::TempTree& t) { fs::create_symlink("/dev/zero", t.root() / "x.zs"); }, "./x",
         "module './x' is not a regular file", true},
        {"a link to /dev/urandom",
         [](const zk_test::TempTree& t) { fs::create_symlink("/dev/urandom", t.root() / "x.zs"); }, "./x",
         "module './x' is not a regular file", true},
        {"a directory named like a module file", [](const zk_test::TempTree& t) { t.dir("x.zs"); }, "./x",
         "module './x' is not a regular file", true},
        {"a directory module whose index file is a pipe",
         [&](const zk_test::TempTree& t) { fifo(t.dir("x") + "/_index.zs"); }, "./x",
         "module './x' is not a regular file", true},
        {"a file over the size bound",
         [](const zk_test::TempTree& t) { fs::resize_file(t.file("x.zs"), io::kMaxFileSize + 1); }, "./x",
         "module './x' is larger than 64 MB", true},
        {"a link to itself",
         [](const zk_test::TempTree& t) { fs::create_symlink("x.zs", t.root() / "x.zs"); }, "./x",
         "module './x' cannot be read: " + reason(ELOOP), true},
        {"a name longer than the file system allows", [](const zk_test::TempTree&) {}, "./" + long_name,
         "module './" + long_name + "' cannot be read: " + reason(ENAMETOOLONG), true},
        {"a file that may not be read",
         [](const zk_test::TempTree& t) { fs::permissions(t.file("x.zs"), fs::perms::none); }, "./x",
         "module './x' cannot be read: " + reason(EACCES), false},
        {"a directory that may not be searched",
         [](const zk_test::TempTree& t) {
             // The file is created first, because nothing can be added once the directory has lost
             // its permissions. After that even looking up x.zs is refused, so the error is EACCES
             // and not a missing module.
             t.file("locked/x.zs");
             fs::permissions(t.str("locked"), fs::perms::none);
         },
         "./locked/x", "module './locked/x' cannot be read: " + reason(EACCES), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row is passed over with a line of output instead of GTEST_SKIP, which would end the
        // whole test and drop the rows that follow.
        if (!c.runs_as_root && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": permissions do not bind root\n";
            continue;
        }
        FreshAnalysis a;
        // The runtime is built before the obstacle is laid out, and the obstacle is in place
        // before the document is processed, since that is when the import touches it.
        a.start();
        c.lay_out(a.tree);
        ast::Module* doc = a.process("doc.zs", "import { f } from \"" + c.import +
                                                   "\";\n"
                                                   "import { g } from \"./absent\";\n"
                                                   "export func h() {}\n");
        const std::vector<std::pair<std::string, int>> expected = {{c.message, 0}, {"module './absent' not found", 1}};
        EXPECT_EQ(messages_and_lines(doc), expected);
        // `h` stands below both failing imports; that it is exported shows the analysis went on to
        // the end of the document.
        EXPECT_EQ(doc->exports.size(), 1u);
        // Give the tree back its permissions, so that it can be removed.
        std::error_code ignored;
        // Just one row makes a directory "locked". In the others the call fails on the absent
        // path, and the error code overload keeps that from throwing.
        fs::permissions(a.tree.str("locked"), fs::perms::owner_all, ignored);
    }
}

// Loading the module of a file that cannot be read, for a caller that does
// not report (the reflection type's lookup), is no module and no diagnostic.
TEST_F(ModuleLoadingTest, UnloadableFileWithoutAnImportIsNoModule) {
    // A directory stands in for the unreadable file because it is refused for root too, which a
    // file without permissions would not be.
    tree.dir("locked.zs");
    Resolver resolver = analyzer.get_resolver();
    EXPECT_EQ(resolver.load_module_file(tree.str("locked.zs"), "app", nullptr), nullptr);
    // The failed load must leave no module behind in a package, where a later import of the path
    // could find it.
    EXPECT_EQ(modules_for("locked.zs"), 0);
}

// The standard library's own files: what start-up reads directly ends the
// request with the reading error, as an unreadable file does; a standard
// module imported by them is an import like any other.
TEST(ModuleFiles, StandardLibraryFilesThatCannotBeLoaded) {
    struct Case {
        const char* file;  // below src/stdlib, replaced by a pipe
        const char* thrown;  // empty: start-up goes on
    };
    // The first two files are read by start-up itself and end it with an exception. std/ops is
    // reached through an import in both of them, so its failure becomes a diagnostic and start-up
    // goes on.
    const Case cases[] = {
        {"intrinsics.zs", "is not a regular file"},
        {"runtime.zs", "is not a regular file"},
        {"std/ops.zs", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zk_test::TempTree root;
        // The library is copied for each case because one of its files is replaced; the shared
        // original must stay as it is for the other tests.
        fs::copy(kRoot, root.root(), fs::copy_options::recursive);
        const fs::path replaced = root.root() / "src/stdlib" / c.file;
        // The file has to go first: mkfifo fails with EEXIST on a path that is taken.
        fs::remove(replaced);
        ASSERT_EQ(::mkfifo(replaced.c_str(), 0600), 0);

        FreshAnalysis a(root.str());
        if (*c.thrown) {
            // The exception is caught by hand because its text is checked as well. It names the
            // full path, as in "file '<root>/src/stdlib/runtime.zs' is not a regular file".
            try {
                a.start();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), fmt::format("file '{}' {}", replaced.string(), c.thrown));
            }
            continue;
        }
        a.start();
        // Both modules import std/ops, so each carries the diagnostic for its own import.
        for (ast::Module* module : {a.ctx->intrinsics_module, a.ctx->rt_module}) {
            ASSERT_FALSE(module->errors.empty());
            EXPECT_EQ(module->errors[0].message, "module 'std/ops' is not a regular file");
        }
        // A document can still be analyzed on top of the damaged library. The single error is its
        // own; those of the library's modules do not turn up in its list.
        ast::Module* doc = a.process("doc.zs", "import { g } from \"./absent\";\n");
        ASSERT_EQ(doc->errors.size(), 1u);
        EXPECT_EQ(doc->errors[0].message, "module './absent' not found");
    }
}

// A chain of files, each importing the next, nests module loading one level
// per file. The import that would go past the bound gets a diagnostic; every
// file before it is loaded and analyzed as usual. Each file also holds the
// deepest expression the parser accepts, so that the deepest nesting of
// loading is met with the deepest nesting within a file.
TEST(ModuleFiles, ImportChainsDeeperThanTheBoundAreCut) {
    // Taken from the resolver, so the cases below move along when the bound is changed.
    const size_t bound = Resolver::kMaxModuleLoadDepth;
    // The root, the function, its body, its return and the literal take the
    // other five levels.
    const size_t parens = Parser::MAX_NESTING_DEPTH - 5;
    // With a nesting limit of N this writes N - 5 parentheses around the literal, which together
    // with the five levels named above uses the limit up exactly.
    const std::string deep = std::string(parens, '(') + "1" + std::string(parens, ')');
    struct Case {
        size_t files;  // m1 .. mN after the document
        bool cut;
    };
    // The first row just fits, the second is one file too long, and the third is far beyond the
    // bound, to show that nesting stops there however long the chain is.
    const Case cases[] = {{bound, false}, {bound + 1, true}, {5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        FreshAnalysis a;
        a.start();
        for (size_t i = 1; i <= c.files; ++i) {
            std::string text = fmt::format("export func f{}() int {{ return {}; }}\n", i, deep);
            if (i < c.files) text = fmt::format("import {{ f{0} }} from \"./m{0}\";\n", i + 1) + text;
            a.tree.file(fmt::format("m{}.zs", i), text);
        }
        ast::Module* doc = a.process("doc.zs",
                                     "import { f1 } from \"./m1\";\n"
                                     "import { g } from \"./absent\";\n");
        // The same list is expected for each length: the cut is reported in the file whose import
        // was refused, not up here in the document.
        const std::vector<std::pair<std::string, int>> expected = {{"module './absent' not found", 1}};
        EXPECT_EQ(messages_and_lines(doc), expected);

        // Down the chain: each loaded file imports the next, without error,
        // up to the last one loaded.
        size_t loaded = 0;
        // The walk starts at the document, which is not counted, and follows the first import of
        // each module. It stops at a module without imports: the last file, or the file whose
        // import was refused and therefore not entered.
        ast::Module* last = doc;
        while (!last->imports.empty()) {
            last = last->imports[0];
            ++loaded;
            ASSERT_EQ(last->name, fmt::format("m{}", loaded));
            // The last loaded module is left out here, since in a cut chain it is the one with an
            // error. With bound + 1 files that is the file numbered `bound`, whose import of the
            // next was refused.
            if (loaded < std::min(c.files, bound)) {
                ASSERT_TRUE(last->errors.empty()) << last->errors[0].message;
            }
        }
        EXPECT_EQ(loaded, std::min(c.files, bound));
        if (c.cut) {
            const std::vector<std::pair<std::string, int>> too_deep = {{"imports nested too deeply", 0}};
            EXPECT_EQ(messages_and_lines(last), too_deep);
        } else {
            EXPECT_TRUE(last->errors.empty());
        }
        // Each level entered must be left again, on the refused path too. A remainder would
        // shorten the chains that later imports in the same context may have.
        EXPECT_EQ(a.ctx->module_load_depth(), 0u);
    }
}

// ---- Import and export rules through modules on disk --------------------------------

class ImportRulesTest : public ModuleLoadingTest {
protected:
    // The base constructor has run by now, so the tree and the context are ready. Tests refer to
    // exports by position: in lib.zs getX is 0, getY is 1 and set is 2, while `hidden` is not
    // exported. A new export belongs at the end, or those indexes shift, and the expected binding
    // lists change with it.
    ImportRulesTest() {
        tree.file("lib.zs",
                        "export func getX() {}\n"
                        "export func getY() {}\n"
                        "export func set() {}\n"
                        "func hidden() {}\n");
        tree.file("other.zs", "export func fromOther() {}\nexport func otherToo() {}\n");
        tree.dir("empty_dir");
        // A package of its own: only its root module can be imported.
        tree.file("acme/_index.zs", "export func widget() {}\n");
        ast::Package* acme = ctx->add_package("acme/widgets");
        acme->src_path = tree.str("acme");
    }

    // The module made for `relative`, which must have been loaded.
    ast::Module* loaded(const std::string& relative) {
        // The map is asked with the key made from the path, not with the plain path. A file that
        // was not loaded gives null, which callers have to assert against.
        ast::Module** module = ctx->source_modules.get(CompilationContext::source_module_key(tree.str(relative)));
        return module ? *module : nullptr;
    }

    // "alias=name" for each binding of `scope` whose name differs from its
    // declaration's, "name" otherwise; sorted, comma-separated.
    static std::string bindings(const Scope* scope) {
        if (!scope) return "<none>";
        std::vector<std::string> entries;
        for (const auto& entry : scope->symbols) {
            // The key of the entry is the name the importer sees. `import { getX as gx, set }`
            // thus gives "gx=getX,set". Sorting afterwards makes the text independent of the order
            // in which the scope keeps its symbols.
            entries.push_back(entry.first == entry.second->name ? entry.first : entry.first + "=" + entry.second->name);
        }
        std::sort(entries.begin(), entries.end());
        std::string text;
        for (const std::string& entry : entries) text += (text.empty() ? "" : ",") + entry;
        return text;
    }

    // The exports of `from` that `into`'s import scope binds to those very
    // declarations, comma-separated in export order.
    static std::string exports_bound_in(const ast::Module* into, const ast::Module* from) {
        std::string text;
        for (ast::Node* exported : from->exports) {
            // The comparison is by identity: another declaration that happens to have the same
            // name does not count as the export.
            if (into->import_scope->find_one(exported->name, false) == exported) {
                text += (text.empty() ? "" : ",") + exported->name;
            }
        }
        return text;
    }

    // Re-exports count as well, so the same helper serves documents that begin with `import` or
    // with `export ... from`. Null if there is neither.
    static ast::Node* first_import(ast::Module* module) {
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            if (decl->type == ast::NodeType::ImportDecl || decl->type == ast::NodeType::ExportDecl) return decl;
        }
        return nullptr;
    }
};

TEST_F(ImportRulesTest, WhatEachImportFormBringsIn) {
    // A null module_scope means that the module could not be loaded at all. An empty text means
    // that it was loaded and the import's own scope binds nothing, as for `import * from`, which
    // fills the import scope instead.
    struct Case {
        const char* text;
        const char* module_scope;   // bindings of the import's module value type
        const char* import_scope;   // exports of lib.zs bound in the importer's import scope
        const char* message;        // the one diagnostic, or null
        const char* at;             // the text the diagnostic points at
    };
    // The module is named by its path, the directory that holds lib.zs.
    const std::string not_found_hidden = "symbol 'hidden' not found in module '" + tree.str() + "'";
    // The table keeps bare pointers into these two strings, so they have to be named variables
    // that outlive it.
    const std::string not_found_pattern = "symbol 'nope*' not found in module '" + tree.str() + "'";
    // Of the exports getX, getY and set, the pattern `get*` takes the first two and `*et` just the
    // last. The row that lists `hidden` next to `set` shows that one bad name does not cost the
    // good ones their binding.
    const Case cases[] = {
        {"import lib from \"./lib\";", "getX,getY,set", "", nullptr, nullptr},
        {"import * as lib from \"./lib\";", "getX,getY,set", "", nullptr, nullptr},
        {"import \"./lib\" as lib;", "getX,getY,set", "", nullptr, nullptr},
        {"import * from \"./lib\";", "", "getX,getY,set", nullptr, nullptr},
        {"import { getX as gx, set } from \"./lib\";", "gx=getX,set", "", nullptr, nullptr},
        {"import \"./lib\" { getY };", "getY", "", nullptr, nullptr},
        {"import { get* } from \"./lib\";", "getX,getY", "", nullptr, nullptr},
        {"import get* from \"./lib\";", "getX,getY", "", nullptr, nullptr},
        {"import { *et } from \"./lib\";", "set", "", nullptr, nullptr},
        {"import { * } from \"./lib\";", "getX,getY,set", "", nullptr, nullptr},
        {"import { widget } from \"acme/widgets\";", "widget", "", nullptr, nullptr},
        {"import { Copy } from \"std/ops\";", "Copy", "", nullptr, nullptr},
        // Names that are not exported are not importable, by name or pattern.
        {"import { hidden, set } from \"./lib\";", "set", "", not_found_hidden.c_str(), "hidden"},
        {"import { nope* } from \"./lib\";", "", "", not_found_pattern.c_str(), "nope"},
        {"import { x } from \"./absent\";", nullptr, "", "module './absent' not found", "import"},
        {"import { x } from \"./empty_dir\";", nullptr, "",
         "module './empty_dir' has no index file (_index.zs or _index.z)", "import"},
        {"import { x } from \"acme/widgets/extra\";", nullptr, "",
         "cannot import module 'acme/widgets/extra' directly from package 'acme/widgets'; import the package "
         "instead",
         "import"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows share one analyzer, so each document needs a file name of its own. lib.zs stays
        // loaded from row to row, which is what the count after the loop relies on.
        const std::string name = "main" + std::to_string(index++) + ".zs";
        // The line break and the two spaces keep the import away from offset 0, so a position that
        // was never set cannot pass for the right one. `import` is at offset 3, and in the row
        // with `hidden` that name is at offset 12.
        const std::string text = std::string("\n  ") + c.text + "\n";
        tree.file(name, text);
        ast::Module* main = process_file(name);
        ast::Node* decl = first_import(main);
        ASSERT_NE(decl, nullptr);

        if (!c.message) {
            EXPECT_TRUE(main->errors.empty()) << main->errors[0].message;
        } else {
            ASSERT_EQ(main->errors.size(), 1u);
            EXPECT_EQ(main->errors[0].message, c.message);
            EXPECT_EQ(main->errors[0].pos.offset, static_cast<int64_t>(text.find(c.at)));
        }
        if (!c.module_scope) {
            // Unknown, so that the names it would bind are used silently.
            ASSERT_NE(decl->resolved_type, nullptr);
            EXPECT_EQ(decl->resolved_type->kind, TypeKind::Unknown);
            EXPECT_EQ(decl->data.import_decl->resolved_module, nullptr);
            EXPECT_TRUE(main->imports.empty());
            continue;
        }
        ast::Module* imported = decl->data.import_decl->resolved_module;
        ASSERT_NE(imported, nullptr);
        ASSERT_NE(decl->resolved_type, nullptr);
        EXPECT_EQ(decl->resolved_type->kind, TypeKind::Module);
        EXPECT_EQ(decl->resolved_type->name, "Module:" + imported->full_path());
        EXPECT_EQ(bindings(decl->resolved_type->data.module.scope), c.module_scope);
        // lib.zs is also there in the rows that import another module, because the first row
        // loaded it. The first row therefore has to stay one that imports ./lib.
        ast::Module* lib_module = loaded("lib.zs");
        ASSERT_NE(lib_module, nullptr);
        EXPECT_EQ(exports_bound_in(main, lib_module), c.import_scope);
        // An import makes the module one of the importer's imports.
        ASSERT_FALSE(main->imports.empty());
        EXPECT_EQ(main->imports.back(), imported);
    }
    // However many imports named it, lib.zs was processed once.
    EXPECT_EQ(modules_for("lib.zs"), 1);
}

TEST_F(ImportRulesTest, ImportSymbolsResolveToTheExportedDeclarations) {
    tree.file("main.zs", "import { getX as gx, set } from \"./lib\";\n");
    ast::Module* main = process_file("main.zs");
    ASSERT_TRUE(main->errors.empty()) << main->errors[0].message;
    ast::Module* lib_module = loaded("lib.zs");
    ASSERT_NE(lib_module, nullptr);
    const array<ast::Node*>& symbols = first_import(main)->data.import_decl->symbols;
    ASSERT_EQ(symbols.size(), 2u);
    // The alias gx changes the name in the importer, not the target: the symbol points to the
    // declaration of getX itself, the first export, and `set` is the third.
    EXPECT_EQ(symbols[0]->data.import_symbol->resolved_decl, lib_module->exports[0]);
    EXPECT_EQ(symbols[1]->data.import_symbol->resolved_decl, lib_module->exports[2]);
}

TEST_F(ImportRulesTest, ReExportsPassDeclarationsOn) {
    // One module passes names on by plain name, by pattern, under a new name and by star, next to
    // a function of its own. main.zs then has to reach each of them through this module alone.
    tree.file("mid.zs",
              "export { getX, s* } from \"./lib\";\n"
              "export { getY as gy } from \"./lib\";\n"
              "export * from \"./other\";\n"
              "export func own() {}\n");
    tree.file("main.zs", "import { getX, set, gy, fromOther, otherToo, own } from \"./mid\";\n");
    ast::Module* main = process_file("main.zs");
    ASSERT_TRUE(main->errors.empty()) << main->errors[0].message;
    ast::Module* mid = loaded("mid.zs");
    ast::Module* lib_module = loaded("lib.zs");
    ast::Module* other = loaded("other.zs");
    ASSERT_TRUE(mid && lib_module && other);

    // The re-exported declarations are the originals, not copies.
    std::vector<ast::Node*> expected = {lib_module->exports[0], lib_module->exports[2], lib_module->exports[1],
                                        other->exports[0], other->exports[1]};
    // Looked up by pointer, so a copy with the same name would fail. The position in the exports
    // of mid.zs is left open.
    for (ast::Node* decl : expected) {
        EXPECT_NE(std::find(mid->exports.begin(), mid->exports.end(), decl), mid->exports.end()) << decl->name;
    }
    // A renamed re-export is found under its new name through the import scope.
    EXPECT_EQ(mid->import_scope->find_one("gy", false), lib_module->exports[1]);
    // A re-export does not make the module an import of the re-exporter.
    EXPECT_TRUE(std::find(mid->imports.begin(), mid->imports.end(), lib_module) == mid->imports.end());
    EXPECT_TRUE(std::find(mid->imports.begin(), mid->imports.end(), other) == mid->imports.end());

    const array<ast::Node*>& symbols = first_import(main)->data.import_decl->symbols;
    ASSERT_EQ(symbols.size(), 6u);
    // In the order in which main.zs lists the names; `gy` is third and leads to getY. The last
    // entry is a placeholder, because `own` is declared in mid.zs itself and is checked by name
    // below the loop.
    const ast::Node* want[] = {lib_module->exports[0], lib_module->exports[2], lib_module->exports[1],
                               other->exports[0],      other->exports[1],      nullptr};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(symbols[i]->data.import_symbol->resolved_decl, want[i]) << i;
    ASSERT_NE(symbols[5]->data.import_symbol->resolved_decl, nullptr);
    EXPECT_EQ(symbols[5]->data.import_symbol->resolved_decl->name, "own");
}

TEST_F(ImportRulesTest, ReExportErrors) {
    struct Case {
        const char* text;
        std::string message;
        const char* at;
    };
    const Case cases[] = {
        {"export * from \"./absent\";", "module './absent' not found", "export"},
        {"export { hidden } from \"./lib\";", "symbol 'hidden' not found in module '" + tree.str() + "'",
         "hidden"},
        {"export { zz* } from \"./lib\";", "symbol 'zz*' not found in module '" + tree.str() + "'", "zz"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "re" + std::to_string(index++) + ".zs";
        // The leading comment moves the statement to offset 19, where `export` is expected. It
        // must not contain a text from the `at` column, since find() returns the first place.
        const std::string text = std::string("// passes names on\n") + c.text + "\n";
        tree.file(name, text);
        ast::Module* module = process_file(name);
        ASSERT_EQ(module->errors.size(), 1u);
        EXPECT_EQ(module->errors[0].message, c.message);
        EXPECT_EQ(module->errors[0].pos.offset, static_cast<int64_t>(text.find(c.at)));
        // A re-export that failed adds nothing, so importers of this module cannot pick up a
        // half-resolved name.
        EXPECT_TRUE(module->exports.empty());
    }
}

// ---- The reflection type -------------------------------------------------------------

TEST_F(ModuleLoadingTest, ReflectTypeIsTheExportedStructOfStdReflect) {
    // The document has no imports, so the one entry found in its list later was added by the
    // lookup of the reflection type.
    tree.file("main.zs", "export func f() {}\n");
    ast::Module* main = process_file("main.zs");
    ResolveScope scope = ResolveScope{}.set_module(main);
    Resolver resolver = analyzer.get_resolver();
    ast::Node* type = resolver.get_reflect_type_decl(scope);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->type, ast::NodeType::StructDecl);
    EXPECT_EQ(type->name, "Type");
    // The pointer from the map is followed without a check. That relies on the lookup above having
    // loaded the module and on the assertion that it found the type.
    ast::Module* reflect = *ctx->source_modules.get(ctx->get_stdlib_path("std/reflect.zs"));
    ASSERT_EQ(main->imports.size(), 1u);
    EXPECT_EQ(main->imports[0], reflect);
    // Asking again finds the same declaration and imports nothing more.
    EXPECT_EQ(resolver.get_reflect_type_decl(scope), type);
    EXPECT_EQ(main->imports.size(), 1u);
}

TEST(ReflectType, AbsentWithoutAnExportedStructNamedType) {
    struct Case {
        const char* name;
        const char* reflect_text;  // null: no std/reflect module at all
    };
    // Each row takes away one condition: the export, the kind of declaration, the module, or a
    // text free of lexical errors. In the last row the struct is exported and stands before the
    // bad character, and still it is not used.
    const Case cases[] = {
        {"not exported", "struct Type {}\nexport struct Other {}\n"},
        {"not a struct", "export func Type() {}\n"},
        {"no module", nullptr},
        {"lexical error", "export struct Type {} $\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk_test::TempTree root;
        // A copy of the library again, as its reflect.zs is replaced. With a null text the file
        // just stays removed.
        std::filesystem::copy(kRoot, root.root(), std::filesystem::copy_options::recursive);
        const std::filesystem::path reflect = root.root() / "src" / "stdlib" / "std" / "reflect.zs";
        std::filesystem::remove(reflect);
        if (c.reflect_text) root.file("src/stdlib/std/reflect.zs", c.reflect_text);

        Analyzer analyzer;
        analyzer.get_context()->root_path = root.str();
        // Start-up has to succeed with reflect.zs damaged or gone; the failure shows as a null
        // result from the lookup and not as an exception.
        analyzer.build_runtime();
        ResolveScope scope;
        Resolver resolver = analyzer.get_resolver();
        EXPECT_EQ(resolver.get_reflect_type_decl(scope), nullptr);
    }
}

// The whole name has to match. `?` stands for exactly one character, so "?et" fits "set" but not
// "reset". `*` may stand for nothing, as in "get" against "get*", and must be able to reach past
// an early match: in "aXbYb" it has to cover "XbY" for the final b to fit.
TEST(MatchesPattern, Globs) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"getX", "get*", true}, {"get", "get*", true}, {"set", "?et", true}, {"reset", "?et", false},
        {"ab c", "a*b", false}, {"", "*", true},       {"anything", "*", true}, {"aXbYb", "a*b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(matches_pattern(c.name, c.pattern), c.expected) << c.name << " " << c.pattern;
}

class ConstantValueTest : public ModuleLoadingTest {
protected:
    // The constant of `name` in a module of the given text, after resolution.
    std::optional<ast::ConstValue> constant_of(const std::string& text, const std::string& expr_text) {
        // The expression becomes the initial value of a variable in a function, so it passes
        // through normal analysis before it is folded. Each call overwrites c.zs and processes it
        // again with the same analyzer.
        tree.file("c.zs", text + "func probe() { let v = " + expr_text + "; }\n");
        ast::Module* module = process_file("c.zs");
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            // The first function found is taken to be probe, and its first statement the variable.
            // A function declared in `text` would come before it and be read instead.
            if (decl->type != ast::NodeType::FnDef) continue;
            ast::Node* body = decl->data.fn_def->body;
            ast::Node* var = body->data.block->statements[0];
            return analyzer.get_resolver().resolve_constant_value(var->data.var_decl->expr);
        }
        return std::nullopt;
    }
};

TEST_F(ConstantValueTest, FoldsIntegersWithoutUndefinedBehaviour) {
    // Results wrap around in 64 bits, and shift counts behave as if reduced to their low six bits:
    // 65 becomes 1, so 1 << 65 is 2, and -1 becomes 63, which sets the sign bit and gives the
    // minimum. Negating the minimum gives the minimum again. `true` folds to the integer 1. A
    // product or a call is left unfolded, which the table writes as nullopt.
    struct Case {
        const char* expr;
        std::optional<int64_t> expected;
    } cases[] = {
        {"1 << 3", 8},
        {"1 << 65", 2},
        {"1 << -1", std::numeric_limits<int64_t>::min()},
        {"5 - 7", -2},
        {"(2 + 3)", 5},
        {"9223372036854775807 + 1", std::numeric_limits<int64_t>::min()},
        {"-(0 - 9223372036854775807 - 1)", std::numeric_limits<int64_t>::min()},
        {"+4", 4},
        {"true", 1},
        {"2 * 3", std::nullopt},
        {"probe()", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        std::optional<ast::ConstValue> value = constant_of("", c.expr);
        if (!c.expected) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(value.has_value());
        // The type is asserted before the value is read, because std::get throws when the variant
        // holds another alternative.
        ASSERT_TRUE(std::holds_alternative<int64_t>(*value));
        EXPECT_EQ(std::get<int64_t>(*value), *c.expected);
    }
}

TEST_F(ConstantValueTest, LiteralsOfOtherKinds) {
    std::optional<ast::ConstValue> text = constant_of("", "\"hi\"");
    ASSERT_TRUE(text && std::holds_alternative<std::string>(*text));
    EXPECT_EQ(std::get<std::string>(*text), "hi");
    std::optional<ast::ConstValue> real = constant_of("", "-1.5");
    ASSERT_TRUE(real && std::holds_alternative<double>(*real));
    // An exact comparison is fine, as 1.5 has an exact binary representation. The minus sign is
    // folded into the value here.
    EXPECT_EQ(std::get<double>(*real), -1.5);
    // A string and an integer have no common folding, so the result is no value rather than one of
    // the two operands.
    EXPECT_FALSE(constant_of("", "\"a\" + 1").has_value());
}

TEST(KindMappings, SystemTypesAndSigils) {
    Analyzer analyzer;
    Resolver resolver = analyzer.get_resolver();
    // Setting up the primitives is enough for these mappings; neither a root path nor the runtime
    // is needed. It has to come before the comparisons, which read the context's system types.
    resolver.context_init_primitives();
    const SystemTypes& types = analyzer.get_context()->resolve_ctx.system_types;
    // The general kinds stand for the widest type of their family here: Int gives int64 and Float
    // gives float64.
    EXPECT_EQ(resolver.get_system_type(TypeKind::Int), types.int64);
    EXPECT_EQ(resolver.get_system_type(TypeKind::Float), types.float64);
    EXPECT_EQ(resolver.get_system_type(TypeKind::String), types.string);
    EXPECT_EQ(resolver.get_sigil_type_kind(ast::SigilKind::Move), TypeKind::MoveRef);
    EXPECT_EQ(resolver.get_sigil_type_kind(ast::SigilKind::MutRef), TypeKind::MutRef);
}

}  // namespace
}  // namespace zk
