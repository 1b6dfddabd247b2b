// Source -> parse -> format pairs under data/format, and idempotence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ast_printer/printer.h"
#include "lexer/lexer.h"
#include "parser_harness.h"
#include "util/io.h"
#include "read_file.h"

namespace {

using namespace zk;

using zk_test::read_file;

// Outcome of one format run. When errors is not empty, format_case has stopped before printing and
// text is still empty, so read errors first.
struct FormatAnswer {
    std::string text;
    std::vector<std::string> errors;
};

// Formats a module as the format road does: parsed in format mode, printed
// with the module's comments.
FormatAnswer format_case(const std::string& source, Revision revision = Revision::Earlier) {
    test::ParseOptions options;
    options.revision = revision;
    options.format_mode = true;
    options.primitives = true;
    test::ParseHarness harness(source, options);
    ast::Node* root = harness.parse_module();
    FormatAnswer result;
    result.errors = harness.errors();
    if (!result.errors.empty()) return result;

    // The source is lexed a second time because the printer takes its comments from these tokens.
    // It holds only a pointer to them, so tokens has to outlive format_to_string.
    auto buffer = io::Buffer::from_string(source);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, revision);
    lexer.tokenize();

    AstPrinter printer(root, revision);
    printer.m_comments = &tokens.comments;
    result.text = printer.format_to_string();
    return result;
}

std::string join_format_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

class FormatPairs : public ::testing::TestWithParam<std::string> {};

TEST_P(FormatPairs, FormatsToExpectedTextAndIsStable) {
    const std::filesystem::path dir = std::filesystem::path(ZK_TEST_DATA_DIR) / "format";
    const std::string name = GetParam();
    // A prefix test: rfind with position 0 can match only at the start, so "later_x" selects Later
    // while "x_later_" stays Earlier.
    const Revision revision = name.rfind("later_", 0) == 0 ? Revision::Later : Revision::Earlier;
    const std::string input = read_file(dir / (name + ".in.zs"));
    const std::string expected = read_file(dir / (name + ".out.zs"));

    const FormatAnswer first = format_case(input, revision);
    // ASSERT leaves the test here, so input that does not parse never reaches the write below and
    // cannot replace the expected file with empty text.
    ASSERT_TRUE(first.errors.empty()) << "input does not parse:\n" << join_format_lines(first.errors);
    // ZK_FORMAT_WRITE_EXPECTED=1 writes the output as the new expected text
    // (review the diff before keeping it).
    if (std::getenv("ZK_FORMAT_WRITE_EXPECTED")) {
        // Binary mode keeps "\n" as one byte on every platform. The temporary stream closes at the
        // end of this statement.
        std::ofstream(dir / (name + ".out.zs"), std::ios::binary) << first.text;
    } else {
        EXPECT_EQ(first.text, expected);
    }

    // Formatting the output again must parse and change nothing. This also runs in write mode,
    // after the new text is stored.
    const FormatAnswer second = format_case(first.text, revision);
    ASSERT_TRUE(second.errors.empty()) << "output does not parse:\n" << join_format_lines(second.errors) << first.text;
    EXPECT_EQ(second.text, first.text) << "formatting is not idempotent";
}

std::vector<std::string> pair_names() {
    std::vector<std::string> names;
    const std::filesystem::path dir = std::filesystem::path(ZK_TEST_DATA_DIR) / "format";
    const std::string suffix = ".in.zs";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        // The strict comparison skips a file named just ".in.zs", which would give an empty name.
        // "call.in.zs" has 10 characters, 6 of them suffix, and yields "call".
        if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(file.substr(0, file.size() - suffix.size()));
        }
    }
    // Directory order is unspecified, so sorting keeps the test order stable.
    std::sort(names.begin(), names.end());
    return names;
}

// The file name becomes the test name, and GoogleTest accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(AstPrinter, FormatPairs, ::testing::ValuesIn(pair_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
