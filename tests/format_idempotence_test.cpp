// Formatting is stable: the formatted text of every shipped Zel file formats
// to itself. The files are the formatter's own pairs (input and expected
// output), the checking fixtures and the corpus; each goes through the
// format road a document takes, in the revision it is written for. A file
// that does not format (a fixture of a syntax fault) is passed over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "util/io.h"
#include "util/revision.h"
#include "read_file.h"
#include "test_paths.h"

namespace {

using namespace zk;
namespace fs = std::filesystem;

using zk_test::kDataDir;

// Read the way the engine reads a source file.
using zk_test::read_file;

struct IdempotenceCase {
    fs::path path;
    Revision revision;
};

void PrintTo(const IdempotenceCase& source, std::ostream* out) {
    *out << fs::relative(source.path, kDataDir).generic_string()
         << (source.revision == Revision::Later ? " (later)" : " (earlier)");
}

// Files named "later_..." and fixtures whose first line is
// "// revision: later" use syntax of the later revision only; a fixture
// marked "// revision: earlier" is read in the earlier one; every other file
// is read in both.
std::vector<Revision> revisions_of(const fs::path& path) {
    if (path.filename().string().rfind("later_", 0) == 0) return {Revision::Later};
    const std::string text = read_file(path);
    const std::string first_line = text.substr(0, text.find('\n'));
    if (first_line.rfind("// revision:", 0) == 0) {
        if (first_line.find("later") != std::string::npos) return {Revision::Later};
        if (first_line.find("earlier") != std::string::npos) return {Revision::Earlier};
    }
    return {Revision::Earlier, Revision::Later};
}

std::vector<IdempotenceCase> discover() {
    std::vector<fs::path> files;
    for (const char* dir : {"format", "check", "corpus"}) {
        if (!fs::is_directory(kDataDir / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kDataDir / dir)) {
            const fs::path& p = entry.path();
            if (entry.is_regular_file() && (p.extension() == ".zs" || p.extension() == ".z")) files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<IdempotenceCase> sources;
    for (const fs::path& file : files) {
        for (Revision revision : revisions_of(file)) sources.push_back({file, revision});
    }
    return sources;
}

// The format road of one document; nothing when the text does not format.
std::optional<std::string> format(const fs::path& path, const std::string& text, Revision revision) {
    Analyzer analyzer(revision);
    io::Buffer src = io::Buffer::from_string(text);
    return analyzer.format_document(path.string(), &src).formatted;
}

class FormatIdempotence : public ::testing::TestWithParam<IdempotenceCase> {};

TEST_P(FormatIdempotence, FormattedTextFormatsToItself) {
    const IdempotenceCase& source = GetParam();
    const std::optional<std::string> first = format(source.path, read_file(source.path), source.revision);
    if (!first) GTEST_SKIP() << "does not format";
    const std::optional<std::string> second = format(source.path, *first, source.revision);
    ASSERT_TRUE(second.has_value()) << "the formatted text does not parse:\n" << *first;
    EXPECT_EQ(*second, *first);
}

std::string source_name(const ::testing::TestParamInfo<IdempotenceCase>& info) {
    std::string name = fs::relative(info.param.path, kDataDir).generic_string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + (info.param.revision == Revision::Later ? "_later" : "_earlier");
}

INSTANTIATE_TEST_SUITE_P(Shipped, FormatIdempotence, ::testing::ValuesIn(discover()), source_name);

}  // namespace
