// The project's Zel standard library (zel-root/src/stdlib) must lex and parse
// cleanly in both revisions, and must declare every name that start-up and the
// checker bind by name, in the right module and with the right kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "parser_harness.h"
#include "util/io.h"
#include "read_file.h"

namespace {

using zk::ast::Node;
using zk::ast::NodeType;
namespace fs = std::filesystem;

// Files found by walking this directory keep it as their prefix, and stdlib_package_kind compares
// parent paths with it as written. Paths passed to that helper must therefore be built from this
// same constant, since an equivalent path spelled differently would not compare equal.
const fs::path kStdlibSources = fs::path(ZK_SOURCE_DIR) / "zel-root" / "src" / "stdlib";

using zk_test::read_file;

// Every .zs file under the standard-library directory, sorted.
std::vector<fs::path> stdlib_files() {
    std::vector<fs::path> files;
    // A missing directory gives an empty list here, where the iterator below would throw. The
    // caller turns the empty list into a failure, so a wrong path cannot pass as a loop with no
    // iterations.
    if (!fs::is_directory(kStdlibSources)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(kStdlibSources)) {
        if (entry.is_regular_file() && entry.path().extension() == ".zs") files.push_back(entry.path());
    }
    // Directory iteration has no specified order, so sorting keeps the order of reported failures
    // the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The runtime and intrinsics modules live in the builtin package, the rest in "std".
zk::ast::PackageKind stdlib_package_kind(const fs::path& file) {
    // Only the immediate parent counts: runtime.zs has the stdlib directory itself as its parent
    // and is BUILTIN, while std/mem.zs has stdlib/std as its parent and is STDLIB.
    return file.parent_path() == kStdlibSources ? zk::ast::PackageKind::BUILTIN : zk::ast::PackageKind::STDLIB;
}

// Builds the failure text for a list of parser errors, one per line with a newline after the last
// as well; an empty list gives an empty string.
std::string join_stdlib_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

TEST(StdlibParse, LayoutHasTheModulesThatStartUpLoads) {
    for (const char* rel : {"intrinsics.zs", "runtime.zs", "std/ops.zs", "std/mem.zs", "std/reflect.zs",
                            "std/atomic.zs"}) {
        EXPECT_TRUE(fs::is_regular_file(kStdlibSources / rel)) << rel;
    }
    // Standard-library modules are plain files, not directories with an index file.
    for (const char* dir : {"std/ops", "std/mem", "std/reflect", "std/atomic"}) {
        // Tests for existence of any kind, so a plain file named "ops" without its extension fails
        // too, not just a directory.
        EXPECT_FALSE(fs::exists(kStdlibSources / dir)) << dir;
    }
}

TEST(StdlibParse, EveryFileLexesAndParsesWithoutErrors) {
    auto files = stdlib_files();
    // Fatal, because the loops below would succeed without checking anything if no file had been
    // found.
    ASSERT_FALSE(files.empty()) << kStdlibSources;
    for (auto revision : {zk::Revision::Earlier, zk::Revision::Later}) {
        for (const auto& file : files) {
            // The expectations below are shared by all iterations, so the trace is what tells
            // which file and which revision a failure belongs to.
            SCOPED_TRACE(file.string() + (revision == zk::Revision::Later ? " (later)" : " (earlier)"));
            std::string source = read_file(file);

            // The lexer runs on its own first, so a lexical error is reported with its own message
            // and not just through the parser's errors. It is handed the addresses of the buffer
            // and the token list, so both are declared before it and outlive it.
            auto buffer = zk::io::Buffer::from_string(source);
            zk::Tokenization tokens;
            zk::Lexer lexer(&buffer, &tokens, revision);
            lexer.tokenize();
            EXPECT_FALSE(tokens.error.has_value()) << "lexical error: " << tokens.error.value_or("");

            // The harness gets the source text again, not the tokens from above; the revision must
            // be set here as well, or both rounds of the outer loop would parse with the same
            // default.
            zk::test::ParseOptions options;
            options.revision = revision;
            options.primitives = true;
            options.package_kind = stdlib_package_kind(file);
            options.filename = file.string();
            zk::test::ParseHarness harness(source, options);
            harness.parse_module();
            EXPECT_TRUE(harness.errors().empty()) << join_stdlib_lines(harness.errors());
        }
    }
}

// What a module declares at top level (extern-block functions included).
struct Declared {
    std::set<std::string> interfaces, structs, functions, exported;
};

// Parses one file, given relative to the stdlib directory, and sorts its declarations by kind.
// Parser errors are not looked at here, since EveryFileLexesAndParsesWithoutErrors does that; the
// revision stays at the harness default.
Declared declared_in(const char* rel) {
    Declared out;
    zk::test::ParseOptions options;
    options.primitives = true;
    options.package_kind = stdlib_package_kind(kStdlibSources / rel);
    zk::test::ParseHarness harness(read_file(kStdlibSources / rel), options);
    Node* root = harness.parse_module();
    auto note = [&](Node* decl) {
        switch (decl->type) {
            // Interfaces and structs share the StructDecl node type, so the container kind decides
            // which set receives the name.
            case NodeType::StructDecl:
                (decl->data.struct_decl->kind == zk::ContainerKind::Interface ? out.interfaces : out.structs)
                    .insert(decl->name);
                break;
            case NodeType::FnDef: out.functions.insert(decl->name); break;
            default: break;
        }
    };
    // Extern blocks are opened one level deep and their members are recorded as if they stood at
    // top level. Declarations of other kinds fall through to the default case of `note` and leave
    // no trace.
    for (Node* decl : root->data.root->top_level_decls) {
        if (decl->type == NodeType::ExternDecl) {
            for (Node* member : decl->data.extern_decl->members) note(member);
        } else {
            note(decl);
        }
    }
    // Exports are read from the module and not from the tree, and are recorded by name whatever
    // their kind. A name can therefore be in `exported` and in one of the other sets.
    for (Node* decl : harness.module()->exports) out.exported.insert(decl->name);
    return out;
}

TEST(StdlibParse, IntrinsicTableNamesAreDeclaredWithTheirKind) {
    // Traits are interfaces, intrinsics are functions; keys are "module.name".
    struct Case {
        const char* file;
        std::vector<std::string> interfaces;
        std::vector<std::string> functions;
    };
    // Each row lists names that must be present. Further declarations in the file do not fail the
    // test, so a module can grow without a change here, while renaming or removing a listed name,
    // or changing its kind, does fail.
    const std::vector<Case> cases = {
        {"std/ops.zs",
         {"Index", "IndexMut", "IndexMutIterable", "Copy", "NoCopy", "Display", "Add", "Sub", "Mul", "Div",
          "Rem", "Neg", "BitAnd", "BitOr", "BitXor", "Not", "Shl", "Shr", "Sized", "Unsized", "Construct",
          "Unwrap", "UnwrapMut", "Deref", "DerefMut", "MutIterator", "MutIterable", "Slice", "Eq", "Ord",
          "Hash", "AsTuple", "ListInit", "KvInit"},
         {}},
        {"std/mem.zs", {"AllocInit"}, {"annotate_copy", "__copy", "__move", "__destroy"}},
        {"intrinsics.zs",
         {},
         {"__copy", "__move", "__destroy", "__reflect_dyn_elem", "__atomic_load", "__atomic_store",
          "__atomic_compare_exchange", "__atomic_fetch_add", "__atomic_fetch_sub"}},
        {"runtime.zs", {}, {"__copy", "__move", "__destroy"}},
        {"std/reflect.zs", {}, {"__reflect_dyn_elem", "value", "value_mut"}},
        {"std/atomic.zs",
         {},
         {"__atomic_load", "__atomic_store", "__atomic_compare_exchange", "__atomic_fetch_add",
          "__atomic_fetch_sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Declared d = declared_in(c.file);
        for (const auto& name : c.interfaces) EXPECT_TRUE(d.interfaces.count(name)) << name;
        for (const auto& name : c.functions) EXPECT_TRUE(d.functions.count(name)) << name;
    }
}

TEST(StdlibParse, RuntimeDeclaresTheRecordedStructsAndExportsOnlyBuiltins) {
    Declared d = declared_in("runtime.zs");
    for (const char* name : {"Array", "__ZkSpan", "__ZkString", "Promise", "Shared", "Result", "__ZkLambda",
                             "__ZkEnumBase"}) {
        EXPECT_TRUE(d.structs.count(name)) << name;
    }
    EXPECT_TRUE(d.interfaces.count("Error"));
    EXPECT_TRUE(d.functions.count("assert"));
    // The exports become builtins of every module: the user-facing names only.
    EXPECT_EQ(d.exported, (std::set<std::string>{"Array", "Promise", "Shared", "Result", "Error", "assert"}));
}

TEST(StdlibParse, ReflectTypeHasARawPointerConstructor) {
    zk::test::ParseOptions options;
    options.primitives = true;
    options.package_kind = zk::ast::PackageKind::STDLIB;
    zk::test::ParseHarness harness(read_file(kStdlibSources / "std/reflect.zs"), options);
    harness.parse_module();
    // The search goes through the exports, so a `Type` that is declared but not exported leaves
    // this null and stops the test at the assertion below.
    Node* type = nullptr;
    for (Node* decl : harness.module()->exports) {
        if (decl->type == NodeType::StructDecl && decl->name == "Type") type = decl;
    }
    ASSERT_NE(type, nullptr);
    Node* ctor = nullptr;
    for (Node* member : type->data.struct_decl->members) {
        // Stops at the first constructor among the members; the checks that follow apply to that
        // one alone.
        if (member->type == NodeType::FnDef && member->data.fn_def->fn_kind == zk::ast::FnKind::Constructor) {
            ctor = member;
            break;
        }
    }
    ASSERT_NE(ctor, nullptr);
    // The prototype is a node of its own below the function definition, hence the two steps
    // through `data`.
    const auto& params = ctor->data.fn_def->fn_proto->data.fn_proto->params;
    // Fatal, because params[0] is read next.
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0]->name, "raw");
    // The type is compared in its printed form, a pointer whose target is void, which spares the
    // test a walk through the type's nodes.
    EXPECT_EQ(zk::test::sexpr(params[0]->data.param_decl->type), "(Pointer void)");
}

}  // namespace

// The sample documents of the demo are valid Zel.
TEST(ExamplesParse, EveryExampleParsesWithoutErrors) {
    const fs::path dir = fs::path(ZK_SOURCE_DIR) / "examples";
    // Looks at the directory itself and not at subdirectories. A missing directory makes the
    // iterator throw, which fails the test.
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Either extension marks a sample; other files in the directory are passed over.
        if (entry.path().extension() != ".zs" && entry.path().extension() != ".z") continue;
        SCOPED_TRACE(entry.path().string());
        zk::test::ParseOptions options;
        options.primitives = true;
        options.filename = entry.path().string();
        zk::test::ParseHarness harness(read_file(entry.path()), options);
        harness.parse_module();
        EXPECT_TRUE(harness.errors().empty()) << join_stdlib_lines(harness.errors());
    }
}
