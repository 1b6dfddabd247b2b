// Whole-file checks over realistic Zel sources: the corpus under data/corpus
// parses cleanly, every truncation of it parses to completion, and the
// formatter is a fixed point over every Zel file the repository ships.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "ast_printer/printer.h"
#include "lexer/lexer.h"
#include "parser_harness.h"
#include "util/io.h"
#include "read_file.h"
#include "test_paths.h"

namespace {

using namespace zk;
namespace fs = std::filesystem;

using zk_test::kDataDir;
const fs::path kSourceDir = fs::path(ZK_SOURCE_DIR);
const fs::path kStdlibDir = kSourceDir / "zel-root" / "src" / "stdlib";

using zk_test::read_file;

std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

bool is_zel_file(const fs::path& path) { return path.extension() == ".zs" || path.extension() == ".z"; }

// Zel files directly in `dir` (or below it with `recursive`), sorted.
std::vector<fs::path> zel_files(const fs::path& dir, bool recursive = false) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) return files;
    auto add = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file() && is_zel_file(entry.path())) files.push_back(entry.path());
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) add(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(dir)) add(entry);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> corpus_files() { return zel_files(kDataDir / "corpus"); }

// A file whose name starts with "later_" uses syntax of the later revision
// only; every other file must read the same in both.
std::vector<Revision> corpus_revisions(const fs::path& file) {
    if (file.filename().string().rfind("later_", 0) == 0) return {Revision::Later};
    return {Revision::Earlier, Revision::Later};
}

const char* revision_name(Revision revision) { return revision == Revision::Later ? "later" : "earlier"; }

// The standard library uses "__" names, which only its own packages may declare.
ast::PackageKind package_kind_of(const fs::path& file) {
    const std::string text = file.lexically_normal().string();
    const std::string root = kStdlibDir.lexically_normal().string();
    if (text.rfind(root, 0) != 0) return ast::PackageKind::DEFAULT;
    return file.parent_path().lexically_normal() == kStdlibDir.lexically_normal() ? ast::PackageKind::BUILTIN
                                                                                   : ast::PackageKind::STDLIB;
}

test::ParseOptions options_for(const fs::path& file, Revision revision, bool format_mode) {
    test::ParseOptions options;
    options.revision = revision;
    options.format_mode = format_mode;
    options.primitives = true;
    options.package_kind = package_kind_of(file);
    options.filename = file.filename().string();
    return options;
}

TEST(Corpus, HasOneFileOfEachKind) {
    const auto files = corpus_files();
    // The managed-mode module is the only ".z" file; the rest are systems mode.
    const auto managed = std::count_if(files.begin(), files.end(), [](const fs::path& f) { return f.extension() == ".z"; });
    EXPECT_GE(files.size(), 5u);
    EXPECT_EQ(managed, 1);
}

TEST(Corpus, EveryFileParsesWithoutErrors) {
    for (const fs::path& file : corpus_files()) {
        const std::string source = read_file(file);
        for (Revision revision : corpus_revisions(file)) {
            SCOPED_TRACE(file.filename().string() + " (" + revision_name(revision) + ")");
            test::ParseHarness harness(source, options_for(file, revision, false));
            ast::Node* root = harness.parse_module();
            ASSERT_NE(root, nullptr);
            EXPECT_TRUE(harness.errors().empty()) << join(harness.errors());
            EXPECT_TRUE(harness.at_end());
        }
    }
}

// Byte offsets at which every token of `source` starts.
std::vector<size_t> token_starts(const std::string& source, Revision revision) {
    auto buffer = io::Buffer::from_string(source);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, revision);
    lexer.tokenize();
    std::vector<size_t> starts;
    for (size_t i = 0; i < tokens.tokens.size(); ++i) starts.push_back(static_cast<size_t>(tokens.tokens[i].pos.offset));
    return starts;
}

// A document being typed is a prefix of a finished one: a cut may leave an
// unterminated string, comment, block or argument list, and the lexer and
// parser must still run to the end (errors are expected). Cutting at every
// byte is too slow under the sanitizers, so the earlier revision sees every
// cut right before a token (a construct cut off after its last complete
// token) and the later one every cut one byte into a token (a split
// operator, string or name).
TEST(Corpus, EveryPrefixParsesToCompletion) {
    for (const fs::path& file : corpus_files()) {
        const std::string source = read_file(file);
        const std::vector<size_t> starts = token_starts(source, Revision::Earlier);
        ASSERT_FALSE(starts.empty()) << file;
        for (Revision revision : {Revision::Earlier, Revision::Later}) {
            test::ParseOptions options = options_for(file, revision, false);
            options.primitives = false;
            for (size_t i = 0; i < starts.size(); ++i) {
                size_t cut = starts[i];
                if (revision == Revision::Later) {
                    // One byte into the token; nothing new for a one-byte token.
                    cut = std::min(source.size(), cut + 1);
                    const bool one_byte = (i + 1 < starts.size() && starts[i + 1] == cut) || cut == source.size() ||
                                          std::isspace(static_cast<unsigned char>(source[cut]));
                    if (one_byte) continue;
                }
                test::ParseHarness harness(source.substr(0, cut), options);
                // Stops at the first failing cut: the cut position is what to debug.
                ASSERT_NE(harness.parse_module(), nullptr) << file.filename().string() << " cut at byte " << cut;
            }
            test::ParseHarness whole(source, options);
            ASSERT_NE(whole.parse_module(), nullptr);
        }
    }
}

// A failed `expect` at the end of input once stepped back onto the last real
// token. Each text here ends inside a construct whose loop then read that
// token again without end (a hang while a file is being typed); now each
// parse ends with an error.
TEST(Corpus, ConstructsCutOffByTheEndOfInputTerminate) {
    const char* const cases[] = {
        "struct",
        "enum",
        "interface",
        "func",
        "import",
        "extern",
        "export struct",
        "struct A { func m() { return",
        "func f() { return",
        "func f() { a.",
        "func f() { a?.",
        "func f() { return this.",
        "func f() { let x = a.b.",
        "func f() { switch",
        "func f() { let v = switch",
        "func f() { let v = switch x",
        "func f() { if let v = switch",
    };
    for (const char* source : cases) {
        for (Revision revision : {Revision::Earlier, Revision::Later}) {
            SCOPED_TRACE(std::string(source) + " (" + revision_name(revision) + ")");
            test::ParseOptions options;
            options.revision = revision;
            options.primitives = true;
            test::ParseHarness harness(source, options);
            EXPECT_NE(harness.parse_module(), nullptr);
            EXPECT_FALSE(harness.errors().empty());
        }
    }
}

// ---- Formatting ---------------------------------------------------------

struct CorpusFormatted {
    std::string text;
    std::vector<std::string> errors;
};

// Formats as the format road does: a format-mode parse, printed with the
// lexer's comments.
CorpusFormatted format_text(const std::string& source, const test::ParseOptions& options) {
    CorpusFormatted result;
    test::ParseHarness harness(source, options);
    ast::Node* root = harness.parse_module();
    result.errors = harness.errors();
    if (!result.errors.empty() || !root) return result;

    auto buffer = io::Buffer::from_string(source);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, options.revision);
    lexer.tokenize();

    AstPrinter printer(root, options.revision);
    printer.m_comments = &tokens.comments;
    result.text = printer.format_to_string();
    return result;
}

// Every Zel file the repository ships, with the revisions it is written for.
struct FormatCase {
    fs::path file;
    Revision revision;
};

std::vector<FormatCase> format_cases() {
    std::vector<FormatCase> cases;
    for (const fs::path& file : corpus_files()) {
        for (Revision revision : corpus_revisions(file)) cases.push_back({file, revision});
    }
    for (const fs::path& file : zel_files(kDataDir / "format")) {
        const std::string name = file.filename().string();
        if (name.size() < 7 || name.compare(name.size() - 7, 7, ".out.zs") != 0) continue;
        cases.push_back({file, name.rfind("later_", 0) == 0 ? Revision::Later : Revision::Earlier});
    }
    for (const fs::path& file : zel_files(kSourceDir / "zel-root", true)) {
        for (Revision revision : {Revision::Earlier, Revision::Later}) cases.push_back({file, revision});
    }
    for (const fs::path& file : zel_files(kSourceDir / "examples")) cases.push_back({file, Revision::Earlier});
    return cases;
}

TEST(Corpus, FormattingIsAFixedPointOverEveryShippedFile) {
    const auto cases = format_cases();
    ASSERT_GE(cases.size(), 20u);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file.string() + " (" + revision_name(c.revision) + ")");
        const std::string source = read_file(c.file);
        const CorpusFormatted first = format_text(source, options_for(c.file, c.revision, true));
        ASSERT_TRUE(first.errors.empty()) << "source does not parse:\n" << join(first.errors);
        ASSERT_FALSE(first.text.empty());

        // The output must be a valid module, also outside format mode when
        // the source is one.
        test::ParseHarness strict_source(source, options_for(c.file, c.revision, false));
        strict_source.parse_module();
        if (strict_source.errors().empty()) {
            test::ParseHarness strict_output(first.text, options_for(c.file, c.revision, false));
            strict_output.parse_module();
            EXPECT_TRUE(strict_output.errors().empty()) << join(strict_output.errors()) << first.text;
        }

        const CorpusFormatted second = format_text(first.text, options_for(c.file, c.revision, true));
        ASSERT_TRUE(second.errors.empty()) << "output does not parse:\n" << join(second.errors) << first.text;
        EXPECT_EQ(second.text, first.text) << "formatting is not idempotent";
    }
}

}  // namespace
