// Checking fixtures: Zel files under data/check whose expected diagnostics
// are written beside the code that causes them, as comments on the same line:
//
//     let b: uint8 = 300;  // error: literal 300 does not fit in uint8
//     return y;            // error@12: undeclared identifier 'y'
//     let s = "héllo" + 1; // error@13~7: ...
//     consume(a);          // note: moved here
//
// A marker is "//", a kind ("error" or "note"), any of the suffixes below,
// then ":" and the message (up to the next marker or the line's end):
// - "@N": the 1-based column (in code points) of the reported position;
// - "~N": the error's range, its width in code points. Without it the range
//   must be the width of the token at the reported position, which is what
//   the checker reports for a diagnostic about one token; state it only
//   where it differs (notes have no range);
// - "#name": a label that ties notes to an error (below).
// A note belongs to one error and is matched only against that error's
// notes: to the error labelled like it ("// note#m: moved here" belongs to
// "// error#m: ..." wherever that is), else to the error expectation written
// last before it (earlier on its own line, or on a line above). A note
// written above its error, such as the "moved here" of a later use, needs a
// label. An error's notes must be exactly its expected ones.
//
// A comment after code whose text starts like a marker ("// word:", "@",
// "~" or "#" after the word) must be one: a misspelled kind fails with the
// file and line. A comment alone on its line is prose unless its word is
// "error" or "note".
//
// A first line "// revision: earlier" or "// revision: later" limits a
// fixture to one revision; every other fixture runs in both. ".zs" files are
// systems mode, ".z" files managed mode. Every fixture runs the document
// road: the runtime of zel-root, then the fixture text processed as a module
// of a package.
//
// Both ways are checked: each expectation must be reported at its line (and
// column, with its range and notes), and nothing else may be reported.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "analyzer/analyzer.h"
#include "lexer/token.h"
#include "util/io.h"
#include "util/revision.h"
#include "read_file.h"
#include "test_paths.h"

namespace {

using namespace zk;
namespace fs = std::filesystem;

const fs::path kCheckDir = fs::path(ZK_TEST_DATA_DIR) / "check";
using zk_test::kRoot;

// The module keeps its first eleven diagnostics only; a fixture that reaches
// the limit could hide a diagnostic it does not expect.
constexpr size_t kDiagnosticLimit = 11;

struct ExpectedNote {
    int64_t line = 0;               // 0-based
    std::optional<int64_t> column;  // 1-based, code points
    std::string message;
};

struct ExpectedError {
    int64_t line = 0;
    std::optional<int64_t> column;
    std::optional<int64_t> range;  // absent: the width of the token there
    std::string message;
    std::vector<ExpectedNote> notes;
};

struct ReportedNote {
    int64_t line = 0;
    int64_t column = 0;
    std::string message;
};

struct ReportedError {
    int64_t line = 0;
    int64_t column = 0;
    int64_t range = 0;
    std::optional<int64_t> token_width;  // of the token at the position
    std::string message;
    std::vector<ReportedNote> notes;
};

struct Fixture {
    fs::path path;
    Revision revision;
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.path.filename().string() << (fixture.revision == Revision::Later ? " (later)" : " (earlier)");
}

using zk_test::read_file;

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

bool is_suffix_start(char c) { return c == ':' || c == '@' || c == '~' || c == '#'; }

// A comment start that reads like a marker: "//", blanks, a word, then one
// of ":@~#". Gives the word's start and end.
struct MarkerStart {
    size_t at = std::string_view::npos;  // the "//"
    size_t word = 0;
    size_t word_end = 0;
};

MarkerStart next_marker(std::string_view line, size_t from) {
    for (size_t at = line.find("//", from); at != std::string_view::npos; at = line.find("//", at + 2)) {
        size_t word = at + 2;
        while (word < line.size() && line[word] == ' ') ++word;
        size_t end = word;
        while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
        const std::string_view name = line.substr(word, end - word);
        if (end == word) continue;
        // "// error" and "// note" are markers whatever follows, so that a
        // malformed one is caught rather than read as prose.
        if ((end < line.size() && is_suffix_start(line[end])) || name == "error" || name == "note") {
            return {at, word, end};
        }
    }
    return {};
}

// The digits at `cursor`, which moves past them; empty when there are none.
std::optional<int64_t> read_number(std::string_view line, size_t& cursor) {
    std::optional<int64_t> value;
    while (cursor < line.size() && std::isdigit(static_cast<unsigned char>(line[cursor]))) {
        value = value.value_or(0) * 10 + (line[cursor] - '0');
        ++cursor;
    }
    return value;
}

struct Marker {
    bool is_note = false;
    std::optional<int64_t> column;
    std::optional<int64_t> range;
    std::string label;
    std::string message;
};

// The markers written on one line. A marker that cannot be read is a test
// failure naming `where` (the file and line).
std::vector<Marker> parse_markers(std::string_view line, const std::string& where) {
    std::vector<Marker> out;
    MarkerStart start = next_marker(line, 0);
    const bool after_code = start.at != std::string_view::npos && !trim(line.substr(0, start.at)).empty();
    while (start.at != std::string_view::npos) {
        const std::string_view kind = line.substr(start.word, start.word_end - start.word);
        if (kind != "error" && kind != "note") {
            // Prose in a comment of its own ("// Casts: ..."), a misspelled
            // marker anywhere else.
            if (!after_code && out.empty()) return out;
            ADD_FAILURE() << where << ": unknown marker '" << kind << "' (markers are 'error' and 'note')";
            return out;
        }
        const bool suffixed = start.word_end < line.size() && is_suffix_start(line[start.word_end]);
        if (!suffixed && !after_code && out.empty()) return out;  // "// error handling ..."
        Marker m;
        m.is_note = kind == "note";
        size_t cursor = start.word_end;
        bool ok = true;
        while (ok && cursor < line.size() && line[cursor] != ':') {
            const char suffix = line[cursor++];
            if (suffix == '@' && !m.column) {
                m.column = read_number(line, cursor);
                ok = m.column.has_value();
            } else if (suffix == '~' && !m.range && !m.is_note) {
                m.range = read_number(line, cursor);
                ok = m.range.has_value();
            } else if (suffix == '#' && m.label.empty()) {
                while (cursor < line.size() &&
                       (std::isalnum(static_cast<unsigned char>(line[cursor])) || line[cursor] == '_')) {
                    m.label += line[cursor++];
                }
                ok = !m.label.empty();
            } else {
                ok = false;
            }
        }
        if (!ok || cursor >= line.size()) {
            ADD_FAILURE() << where << ": malformed marker '" << trim(line.substr(start.at)) << "'";
            return out;
        }
        ++cursor;  // past ':'
        const MarkerStart next = next_marker(line, cursor);
        m.message = std::string(trim(line.substr(cursor, next.at == std::string_view::npos ? std::string_view::npos
                                                                                            : next.at - cursor)));
        out.push_back(std::move(m));
        start = next;
    }
    return out;
}

// The expected errors of a fixture, each with the notes that belong to it.
std::vector<ExpectedError> parse_expectations(const std::vector<std::string_view>& lines, const std::string& file) {
    std::vector<ExpectedError> errors;
    std::map<std::string, size_t> labelled;  // label -> index in `errors`
    struct PendingNote {
        ExpectedNote note;
        std::string label;
        std::string where;
    };
    std::vector<PendingNote> by_label;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = fmt::format("{}:{}", file, i + 1);
        for (Marker& m : parse_markers(lines[i], where)) {
            const int64_t line = static_cast<int64_t>(i);
            if (!m.is_note) {
                if (!m.label.empty() && !labelled.try_emplace(m.label, errors.size()).second) {
                    ADD_FAILURE() << where << ": label '" << m.label << "' is given to two errors";
                }
                errors.push_back({line, m.column, m.range, std::move(m.message), {}});
                continue;
            }
            ExpectedNote note{line, m.column, std::move(m.message)};
            if (!m.label.empty()) {
                by_label.push_back({std::move(note), std::move(m.label), where});
            } else if (errors.empty()) {
                ADD_FAILURE() << where << ": a note with no error before it (label the note and its error)";
            } else {
                errors.back().notes.push_back(std::move(note));
            }
        }
    }
    for (PendingNote& pending : by_label) {
        auto it = labelled.find(pending.label);
        if (it == labelled.end()) {
            ADD_FAILURE() << pending.where << ": no error has the label '" << pending.label << "'";
            continue;
        }
        errors[it->second].notes.push_back(std::move(pending.note));
    }
    return errors;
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

// The width in code points of the module's token that starts at `offset`.
std::optional<int64_t> token_width_at(const ast::Module* module, int64_t offset) {
    const auto& tokens = module->tokens;
    auto it = std::lower_bound(tokens.begin(), tokens.end(), offset,
                               [](const Token* token, int64_t at) { return token->pos.offset < at; });
    if (it == tokens.end() || (*it)->pos.offset != offset) return std::nullopt;
    return static_cast<int64_t>(utf8_length((*it)->to_string()));
}

std::optional<Revision> revision_line(std::string_view first_line) {
    constexpr std::string_view kPrefix = "// revision:";
    if (first_line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view value = trim(first_line.substr(kPrefix.size()));
    if (value == "earlier") return Revision::Earlier;
    if (value == "later") return Revision::Later;
    return std::nullopt;
}

std::vector<Fixture> discover_fixtures() {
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

std::string describe(const ReportedError& r) {
    std::string out = fmt::format("error at {}:{}~{}: {}", r.line + 1, r.column, r.range, r.message);
    for (const ReportedNote& n : r.notes) out += fmt::format("\n    note at {}:{}: {}", n.line + 1, n.column, n.message);
    return out;
}

std::string describe(const ExpectedError& e) {
    std::string out = fmt::format("error at line {}", e.line + 1);
    if (e.column) out += fmt::format(", column {}", *e.column);
    if (e.range) out += fmt::format(", range {}", *e.range);
    out += ": " + e.message;
    for (const ExpectedNote& n : e.notes) {
        out += fmt::format("\n    note at line {}", n.line + 1);
        if (n.column) out += fmt::format(", column {}", *n.column);
        out += ": " + n.message;
    }
    return out;
}

bool same_notes(const std::vector<ExpectedNote>& expected, const std::vector<ReportedNote>& reported) {
    if (expected.size() != reported.size()) return false;
    std::vector<bool> used(reported.size(), false);
    for (const ExpectedNote& e : expected) {
        bool found = false;
        for (size_t i = 0; i < reported.size() && !found; ++i) {
            const ReportedNote& r = reported[i];
            if (used[i] || r.line != e.line || r.message != e.message || (e.column && *e.column != r.column)) continue;
            used[i] = found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Why `r`, reported at the expected line with the expected message, is not
// the expected error; empty when it is.
std::string mismatch(const ExpectedError& e, const ReportedError& r) {
    if (e.column && *e.column != r.column) return fmt::format("column {}, not {}", r.column, *e.column);
    if (e.range) {
        if (*e.range != r.range) return fmt::format("range {}, not {}", r.range, *e.range);
    } else if (!r.token_width) {
        return fmt::format("range {} at a position where no token starts: state it with '~'", r.range);
    } else if (*r.token_width != r.range) {
        return fmt::format("range {}, not the token's width {}: state it with '~' if that is right", r.range,
                           *r.token_width);
    }
    if (!same_notes(e.notes, r.notes)) return "other notes";
    return {};
}

class CheckFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(CheckFixture, ReportsExactlyTheExpectedDiagnostics) {
    const Fixture& fixture = GetParam();
    const std::string text = read_file(fixture.path);
    const std::string file = fs::relative(fixture.path, kCheckDir).generic_string();
    const std::vector<ExpectedError> expected = parse_expectations(split_lines(text), file);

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

    std::vector<ReportedError> reported;
    for (const Error& error : module->errors) {
        ReportedError r{error.pos.line, column_of(text, error.pos.offset), error.range,
                        token_width_at(module, error.pos.offset), error.message, {}};
        for (const Note& note : error.notes) {
            r.notes.push_back({note.pos.line, column_of(text, note.pos.offset), note.message});
        }
        reported.push_back(std::move(r));
    }

    std::vector<bool> used(reported.size(), false);
    for (const ExpectedError& e : expected) {
        bool found = false;
        std::string near;
        for (size_t i = 0; i < reported.size() && !found; ++i) {
            const ReportedError& r = reported[i];
            if (used[i] || r.line != e.line || r.message != e.message) continue;
            const std::string why = mismatch(e, r);
            if (why.empty()) {
                used[i] = found = true;
            } else if (near.empty()) {
                near = fmt::format("\n  the nearest report has {}:\n  {}", why, describe(r));
            }
        }
        EXPECT_TRUE(found) << file << ": expected but not reported: " << describe(e) << near;
    }
    for (size_t i = 0; i < reported.size(); ++i) {
        EXPECT_TRUE(used[i]) << file << ": reported but not expected: " << describe(reported[i]);
    }
}

// A misplaced data folder or a broken search must not pass as "nothing to
// check".
TEST(CheckFixtures, AreFound) { EXPECT_FALSE(discover_fixtures().empty()) << "no fixture under " << kCheckDir; }

// How many test failures `run` adds, kept from the running test.
template <typename F>
int failures_of(F&& run) {
    ::testing::TestPartResultArray failures;
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    run();
    return failures.size();
}

// The marker reader itself: what it accepts and what it turns down.
TEST(CheckFixtures, MarkersAreReadStrictly) {
    struct Case {
        const char* line;
        const char* read;  // kind, column, range, label, message per marker; null when it must fail
    };
    const Case cases[] = {
        {"f();  // error: a b", "error||||a b;"},
        {"f();  // error@9~3#m: a  // note@2: b", "error|9|3|m|a;note|2|||b;"},
        {"f();  // note#m@4: b", "note|4||m|b;"},
        {"// Casts: prose of its own", ""},
        {"// note how this reads", ""},
        {"// error@3: on a comment line", "error|3|||on a comment line;"},
        {"let s = \"http://x\";", ""},
        {"f();  // eror: a", nullptr},
        {"f();  // notes: a", nullptr},
        {"f();  // error a", nullptr},
        {"f();  // error@: a", nullptr},
        {"f();  // note~2: a", nullptr},
        {"f();  // error: a  // nte: b", nullptr},
    };
    for (const Case& c : cases) {
        std::string read;
        const bool failed = failures_of([&] {
            for (const Marker& m : parse_markers(c.line, "here")) {
                read += fmt::format("{}|{}|{}|{}|{};", m.is_note ? "note" : "error",
                                    m.column ? std::to_string(*m.column) : "", m.range ? std::to_string(*m.range) : "",
                                    m.label, m.message);
            }
        }) != 0;
        if (c.read) {
            EXPECT_FALSE(failed) << c.line;
            EXPECT_EQ(read, c.read) << c.line;
        } else {
            EXPECT_TRUE(failed) << c.line;
        }
    }
}

// Notes go to their labelled error, else to the error written last before
// them; a note with neither fails.
TEST(CheckFixtures, NotesBelongToOneError) {
    const std::vector<std::string_view> lines = {
        "let b = move a;  // note#m@9: moved here",
        "look(a);  // error#m: 'a' used after move  // note: referenced here",
        "x;  // error: other",
        "y;  // note: later note",
    };
    const std::vector<ExpectedError> errors = parse_expectations(lines, "here");
    ASSERT_EQ(errors.size(), 2u);
    ASSERT_EQ(errors[0].notes.size(), 2u);
    EXPECT_EQ(errors[0].notes[0].message, "referenced here");
    EXPECT_EQ(errors[0].notes[1].message, "moved here");
    EXPECT_EQ(errors[0].notes[1].line, 0);
    ASSERT_EQ(errors[1].notes.size(), 1u);
    EXPECT_EQ(errors[1].notes[0].line, 3);

    for (const std::vector<std::string_view>& bad :
         {std::vector<std::string_view>{"f();  // note: before any error"},
          std::vector<std::string_view>{"f();  // note#q: no such label", "g();  // error: e"},
          std::vector<std::string_view>{"f();  // error#m: a", "g();  // error#m: b"}}) {
        EXPECT_NE(failures_of([&] { parse_expectations(bad, "here"); }), 0) << bad[0];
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

INSTANTIATE_TEST_SUITE_P(Check, CheckFixture, ::testing::ValuesIn(discover_fixtures()), fixture_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CheckFixture);

// ---- Shipped sources check cleanly -----------------------------------------------
// The corpus and our standard library are correct programs: the checker
// reports nothing on them, in either revision.

std::string fixture_messages(const ast::Module* module) {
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
    EXPECT_TRUE(ctx->intrinsics_module->errors.empty()) << fixture_messages(ctx->intrinsics_module);
    EXPECT_TRUE(ctx->rt_module->errors.empty()) << fixture_messages(ctx->rt_module);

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
            EXPECT_TRUE((*known)->errors.empty()) << fixture_messages(*known);
            continue;
        }
        io::Buffer src = io::Buffer::from_file(file.string());
        ast::Module* module = analyzer.process_source(ctx->stdlib_package, &src, file.string());
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(module->errors.empty()) << fixture_messages(module);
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
        EXPECT_TRUE(module->errors.empty()) << fixture_messages(module);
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
