// Checking fixtures: Zel files under data/check whose expected diagnostics
// are written beside the code that causes them, as comments on the same line:
//
//     let b: uint8 = 300;  // error: literal 300 does not fit in uint8
//     return y;            // error@12: undeclared identifier 'y'
//     consume(a);          // note: moved here
//
// "@N" pins the 1-based column (in code points) of the reported token. A
// note expectation is met by a note of any diagnostic at that line. A first
// line "// revision: earlier" or "// revision: later" limits a fixture to one
// revision; every other fixture runs in both. ".zs" files are systems mode,
// ".z" files managed mode. Every fixture runs the document road: the runtime
// of zel-root, then the fixture text processed as a module of a package.
//
// Both ways are checked: each expectation must be reported at its line (and
// column), and nothing else may be reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "analyzer/analyzer.h"
#include "util/io.h"
#include "util/revision.h"

namespace {

using namespace zk;
namespace fs = std::filesystem;

const fs::path kCheckDir = fs::path(ZK_TEST_DATA_DIR) / "check";
const std::string kRoot = (fs::path(ZK_SOURCE_DIR) / "zel-root").string();

// The module keeps its first eleven diagnostics only; a fixture that reaches
// the limit could hide a diagnostic it does not expect.
constexpr size_t kDiagnosticLimit = 11;

struct Expected {
    bool is_note = false;
    int64_t line = 0;                // 0-based
    std::optional<int64_t> column;   // 1-based, code points
    std::string message;
};

struct Reported {
    bool is_note = false;
    int64_t line = 0;
    int64_t column = 0;
    std::string message;
};

struct Fixture {
    fs::path path;
    Revision revision;
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.path.filename().string() << (fixture.revision == Revision::Later ? " (later)" : " (earlier)");
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The start of the next "// error" or "// note" marker at or after `from`.
size_t next_marker(std::string_view line, size_t from) {
    size_t best = std::string_view::npos;
    for (std::string_view marker : {std::string_view("// error"), std::string_view("// note")}) {
        size_t at = line.find(marker, from);
        while (at != std::string_view::npos) {
            const size_t after = at + marker.size();
            if (after < line.size() && (line[after] == ':' || line[after] == '@')) break;
            at = line.find(marker, at + 1);
        }
        best = std::min(best, at);
    }
    return best;
}

// The expectations written on one line; a malformed marker is a test failure.
std::vector<Expected> parse_expectations(std::string_view line, int64_t line_index) {
    std::vector<Expected> out;
    size_t at = next_marker(line, 0);
    while (at != std::string_view::npos) {
        Expected e;
        e.line = line_index;
        size_t cursor = at + 3;  // past "// "
        e.is_note = line.substr(cursor, 4) == "note";
        cursor += e.is_note ? 4 : 5;
        if (line[cursor] == '@') {
            ++cursor;
            int64_t column = 0;
            while (cursor < line.size() && std::isdigit(static_cast<unsigned char>(line[cursor]))) {
                column = column * 10 + (line[cursor] - '0');
                ++cursor;
            }
            e.column = column;
        }
        if (cursor >= line.size() || line[cursor] != ':') {
            ADD_FAILURE() << "line " << line_index + 1 << ": malformed expectation";
            return out;
        }
        ++cursor;
        const size_t next = next_marker(line, cursor);
        e.message = std::string(trim(line.substr(cursor, next == std::string_view::npos ? std::string_view::npos
                                                                                         : next - cursor)));
        out.push_back(std::move(e));
        at = next;
    }
    return out;
}

// The 1-based code-point column of byte `offset` in `text`.
int64_t column_of(std::string_view text, int64_t offset) {
    if (offset < 0 || static_cast<size_t>(offset) > text.size()) return 0;
    const size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    size_t i = (line_start == std::string_view::npos || offset == 0) ? 0 : line_start + 1;
    int64_t column = 1;
    for (; i < static_cast<size_t>(offset); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

std::optional<Revision> revision_line(std::string_view first_line) {
    constexpr std::string_view kPrefix = "// revision:";
    if (first_line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view value = trim(first_line.substr(kPrefix.size()));
    if (value == "earlier") return Revision::Earlier;
    if (value == "later") return Revision::Later;
    return std::nullopt;
}

std::vector<Fixture> discover() {
    std::vector<fs::path> files;
    if (fs::is_directory(kCheckDir)) {
        for (const auto& entry : fs::recursive_directory_iterator(kCheckDir)) {
            const fs::path& p = entry.path();
            if (entry.is_regular_file() && (p.extension() == ".zs" || p.extension() == ".z")) files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Fixture> fixtures;
    for (const fs::path& file : files) {
        const std::string text = read_file(file);
        const std::optional<Revision> only = revision_line(split_lines(text).front());
        for (Revision revision : {Revision::Earlier, Revision::Later}) {
            if (!only || *only == revision) fixtures.push_back({file, revision});
        }
    }
    return fixtures;
}

std::string describe(const Reported& r) {
    std::ostringstream out;
    out << (r.is_note ? "note" : "error") << " at " << r.line + 1 << ":" << r.column << ": " << r.message;
    return out.str();
}

std::string describe(const Expected& e) {
    std::ostringstream out;
    out << (e.is_note ? "note" : "error") << " at line " << e.line + 1;
    if (e.column) out << ", column " << *e.column;
    out << ": " << e.message;
    return out.str();
}

class CheckFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(CheckFixture, ReportsExactlyTheExpectedDiagnostics) {
    const Fixture& fixture = GetParam();
    const std::string text = read_file(fixture.path);

    std::vector<Expected> expected;
    const std::vector<std::string_view> lines = split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        for (Expected& e : parse_expectations(lines[i], static_cast<int64_t>(i))) expected.push_back(std::move(e));
    }

    Analyzer analyzer(fixture.revision);
    CompilationContext* ctx = analyzer.get_context();
    ctx->root_path = kRoot;
    analyzer.build_runtime();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = fixture.path.parent_path().string();
    io::Buffer src = io::Buffer::from_string(text);
    ast::Module* module = analyzer.process_source(package, &src, fixture.path.string());
    ASSERT_NE(module, nullptr);
    ASSERT_LT(module->errors.size(), kDiagnosticLimit) << "the fixture reaches the diagnostic limit; split it";

    std::vector<Reported> reported;
    for (const Error& error : module->errors) {
        reported.push_back({false, error.pos.line, column_of(text, error.pos.offset), error.message});
        for (const Note& note : error.notes) {
            reported.push_back({true, note.pos.line, column_of(text, note.pos.offset), note.message});
        }
    }

    std::vector<bool> used(reported.size(), false);
    for (const Expected& e : expected) {
        bool found = false;
        for (size_t i = 0; i < reported.size() && !found; ++i) {
            const Reported& r = reported[i];
            if (used[i] || r.is_note != e.is_note || r.line != e.line || r.message != e.message) continue;
            if (e.column && *e.column != r.column) continue;
            used[i] = true;
            found = true;
        }
        EXPECT_TRUE(found) << "expected but not reported: " << describe(e);
    }
    for (size_t i = 0; i < reported.size(); ++i) {
        EXPECT_TRUE(used[i]) << "reported but not expected: " << describe(reported[i]);
    }
}

// "names/undeclared.zs" in the earlier revision: "names_undeclared_zs_earlier".
std::string fixture_name(const ::testing::TestParamInfo<Fixture>& info) {
    std::string name = fs::relative(info.param.path, kCheckDir).generic_string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + (info.param.revision == Revision::Later ? "_later" : "_earlier");
}

INSTANTIATE_TEST_SUITE_P(Check, CheckFixture, ::testing::ValuesIn(discover()), fixture_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CheckFixture);

// ---- Shipped sources check cleanly -----------------------------------------------
// The corpus and our standard library are correct programs: the checker
// reports nothing on them, in either revision.

std::string messages_of(const ast::Module* module) {
    std::string out;
    for (const Error& e : module->errors) out += fmt::format("\n  {}:{}: {}", e.pos.line + 1, e.pos.col, e.message);
    return out;
}

class ShippedSources : public ::testing::TestWithParam<Revision> {};

TEST_P(ShippedSources, RuntimeAndStandardModulesCheckCleanly) {
    Analyzer analyzer(GetParam());
    CompilationContext* ctx = analyzer.get_context();
    ctx->root_path = kRoot;
    analyzer.build_runtime();
    ASSERT_NE(ctx->intrinsics_module, nullptr);
    ASSERT_NE(ctx->rt_module, nullptr);
    EXPECT_TRUE(ctx->intrinsics_module->errors.empty()) << messages_of(ctx->intrinsics_module);
    EXPECT_TRUE(ctx->rt_module->errors.empty()) << messages_of(ctx->rt_module);

    const fs::path std_dir = fs::path(kRoot) / "src" / "stdlib" / "std";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(std_dir)) {
        if (entry.path().extension() == ".zs") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // A module that the runtime imported is registered already and checked.
        if (ast::Module** known = ctx->source_modules.get(file.string())) {
            EXPECT_TRUE((*known)->errors.empty()) << messages_of(*known);
            continue;
        }
        io::Buffer src = io::Buffer::from_file(file.string());
        ast::Module* module = analyzer.process_source(ctx->stdlib_package, &src, file.string());
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(module->errors.empty()) << messages_of(module);
    }
}

// Checks one shipped file, whose text `src` holds, as a document of a
// package in its own directory, after the runtime of our standard library.
ast::Module* check_shipped_file(Analyzer& analyzer, io::Buffer& src, const fs::path& file) {
    analyzer.get_context()->root_path = kRoot;
    analyzer.build_runtime();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = file.parent_path().string();
    return analyzer.process_source(package, &src, file.string());
}

TEST_P(ShippedSources, CorpusChecksCleanly) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(ZK_TEST_DATA_DIR) / "corpus")) {
        const fs::path& p = entry.path();
        if (p.extension() != ".zs" && p.extension() != ".z") continue;
        // Files named "later_..." use syntax of the later revision only.
        if (GetParam() == Revision::Earlier && p.filename().string().rfind("later_", 0) == 0) continue;
        files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Analyzer analyzer(GetParam());
        io::Buffer src = io::Buffer::from_string(read_file(file));
        ast::Module* module = check_shipped_file(analyzer, src, file);
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(module->errors.empty()) << messages_of(module);
    }
}

// The sample documents check cleanly too, except for the one fault that the
// demo's first document shows on purpose: an import of a module that does
// not exist.
TEST_P(ShippedSources, ExamplesCheckCleanly) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(ZK_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() == ".zs" || entry.path().extension() == ".z") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Analyzer analyzer(GetParam());
        io::Buffer src = io::Buffer::from_string(read_file(file));
        ast::Module* module = check_shipped_file(analyzer, src, file);
        ASSERT_NE(module, nullptr);
        std::string unexpected;
        for (const Error& e : module->errors) {
            const bool shown_on_purpose = file.filename() == "first-look.zs" &&
                                          e.message == "module 'std/config' not found";
            if (!shown_on_purpose) unexpected += fmt::format("\n  {}:{}: {}", e.pos.line + 1, e.pos.col, e.message);
        }
        EXPECT_TRUE(unexpected.empty()) << unexpected;
    }
}

// Text cut off anywhere is what an editor sends while a line is typed: the
// checker must get through every cut of every fixture and corpus file. Each
// cut ends a line, or stops halfway through one.
TEST_P(ShippedSources, EveryCutOffDocumentIsChecked) {
    std::vector<fs::path> files;
    for (const fs::path& dir : {kCheckDir, fs::path(ZK_TEST_DATA_DIR) / "corpus"}) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const fs::path& p = entry.path();
            if (p.extension() == ".zs" || p.extension() == ".z") files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = read_file(file);
        Analyzer analyzer(GetParam());
        analyzer.get_context()->root_path = kRoot;
        analyzer.build_runtime();
        ast::Package* package = analyzer.add_package("app");
        package->src_path = file.parent_path().string();
        std::vector<size_t> cuts;
        size_t line_start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                cuts.push_back(line_start + (i - line_start) / 2);
                cuts.push_back(i);
                line_start = i + 1;
            }
        }
        for (size_t n = 0; n < cuts.size(); ++n) {
            io::Buffer src = io::Buffer::from_string(text.substr(0, cuts[n]));
            const std::string name = "cut_" + std::to_string(n) + file.extension().string();
            ast::Module* module = analyzer.process_source(package, &src, (file.parent_path() / name).string());
            ASSERT_NE(module, nullptr) << "cut at " << cuts[n];
            // Only a lexical error (a string cut open) stops before checking.
            EXPECT_TRUE(module->resolved || !module->errors.empty()) << "cut at " << cuts[n];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Check, ShippedSources, ::testing::Values(Revision::Earlier, Revision::Later),
                         [](const ::testing::TestParamInfo<Revision>& info) {
                             return std::string(info.param == Revision::Later ? "later" : "earlier");
                         });

}  // namespace
