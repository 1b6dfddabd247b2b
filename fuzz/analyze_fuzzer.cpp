// Feeds arbitrary bytes through the whole analyze road of the add-on: the
// runtime read from the project's zel-root, the document's package with its
// configuration, then the document itself, lexed, parsed, resolved and with
// its imports loaded from disk. The document is analyzed once as a ".zs" and
// once as a ".z" file, in both language revisions, and scanned at a few
// cursors. As in the add-on, an exception is an answer (the method boundary
// turns it into an error result); any crash, sanitizer report, leak, exit,
// panic or hang is a fault.
//
// The document is written into a directory of its own, created once per
// process, so that relative imports resolve beside it. A few comment lines
// shape that directory (each is a whole line, starting at column 1):
//
//   //@file NAME    the lines up to the next directive become file NAME
//   //@fifo NAME    NAME is a FIFO (a module nobody ever writes)
//   //@chain N      chain1.zs .. chainN.zs, each importing the next
//                   (N at most 5000; of several, the longest); the document may
//                   import "./chain1".
//                   Past 500 links the document is analyzed once only
//                   (as ".zs", earlier revision).
//
// The document is everything before the first directive line. NAME is
// sanitised: only [A-Za-z0-9_.-] are kept, and it cannot start with '.', so
// every file stays inside the directory.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "analyzer/analyzer.h"
#include "analyzer/package_config_search.h"
#include "analyzer/semantic_tokens.h"
#include "analyzer/scan_method.h"
#include "errors/embedded_host.h"

#ifndef ZK_FUZZ_ZEL_ROOT
#error "ZK_FUZZ_ZEL_ROOT must name the project's zel-root directory"
#endif

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxChain = 5000;
// Past this many chained modules one analysis is enough: the chain is there
// for its depth, and four passes over thousands of modules would take longer
// than the time a single input is given.
constexpr size_t kLongChain = 500;
constexpr size_t kMaxExtraFiles = 64;
constexpr size_t kMaxNameLength = 64;

// The per-process directory, removed when the process ends normally.
class WorkDir {
public:
    WorkDir() {
        std::string pattern = (fs::temp_directory_path() / "zk-analyze-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const fs::path& path() const { return m_path; }

    // Empties the directory for the next input.
    void clear() const {
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_path, ec)) fs::remove_all(entry.path(), ec);
    }

private:
    fs::path m_path;
};

const WorkDir& work_dir() {
    static const WorkDir dir;
    return dir;
}

std::string sanitize_name(std::string_view raw) {
    std::string name;
    for (char c : raw) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '.';
        if (keep) name += c;
        if (name.size() == kMaxNameLength) break;
    }
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    return name;
}

// Replaces whatever lies at `path` (a FIFO of an earlier directive would
// block the writer).
void write_file(const fs::path& path, std::string_view text) {
    std::error_code ec;
    fs::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void write_chain(const fs::path& dir, size_t links) {
    for (size_t i = 1; i <= links; i++) {
        std::string text;
        if (i < links) {
            text = "import { f" + std::to_string(i + 1) + " } from \"./chain" + std::to_string(i + 1) + "\";\n";
        }
        text += "export func f" + std::to_string(i) + "() {}\n";
        write_file(dir / ("chain" + std::to_string(i) + ".zs"), text);
    }
}

size_t parse_count(std::string_view text) {
    size_t value = 0;
    for (char c : text) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<size_t>(c - '0');
        if (value > kMaxChain) return kMaxChain;
    }
    return value;
}

struct Layout {
    std::string_view document;
    size_t chain = 0;  // the length of the chain laid out
};

// Splits the input into the document and the directory's other entries, and
// creates those entries.
Layout lay_out(std::string_view input, const fs::path& dir) {
    Layout layout;
    std::string_view& document = layout.document;
    document = input;
    bool in_document = true;
    fs::path section;  // the file the current lines go to; empty: none
    size_t section_start = 0;
    size_t extra_files = 0;
    auto close_section = [&](size_t end) {
        if (!section.empty()) write_file(section, input.substr(section_start, end - section_start));
        section.clear();
    };

    size_t line_start = 0;
    while (line_start < input.size()) {
        size_t line_end = input.find('\n', line_start);
        const size_t next = line_end == std::string_view::npos ? input.size() : line_end + 1;
        if (line_end == std::string_view::npos) line_end = input.size();
        const std::string_view line = input.substr(line_start, line_end - line_start);
        if (line.starts_with("//@")) {
            if (in_document) {
                document = input.substr(0, line_start);
                in_document = false;
            }
            close_section(line_start);
            if (extra_files++ < kMaxExtraFiles) {
                if (line.starts_with("//@file ")) {
                    const std::string name = sanitize_name(line.substr(8));
                    if (!name.empty()) {
                        section = dir / name;
                        section_start = next;
                    }
                } else if (line.starts_with("//@fifo ")) {
                    const std::string name = sanitize_name(line.substr(8));
                    if (!name.empty()) mkfifo((dir / name).c_str(), 0600);
                } else if (line.starts_with("//@chain ")) {
                    layout.chain = std::max(layout.chain, parse_count(line.substr(9)));
                }
            }
        }
        line_start = next;
    }
    close_section(input.size());
    // One chain, the longest asked for: written once, however many
    // directives ask for one.
    write_chain(dir, layout.chain);
    return layout;
}

// One analyze request over `text` as the file `path`, as the add-on runs it,
// and the colouring of semanticTokens over the same module.
void analyze(const std::string& text, const std::string& path, zk::Revision revision) {
    try {
        zk::Analyzer analyzer(revision);
        zk::CompilationContext* ctx = analyzer.get_context();
        ctx->root_path = ZK_FUZZ_ZEL_ROOT;
        auto buffer = zk::io::Buffer::from_string(text);
        analyzer.build_runtime();
        zk::ast::Package* package = analyzer.add_package(".");
        zk::load_package_config(ctx, package, path);
        zk::ast::Module* module = analyzer.process_source(package, &buffer, path);
        // The colouring reads every token's node as the resolver left it.
        (void)zk::semantic_tokens(module);
        // The questions of `scan` about the module just made, at cursors
        // spread over the text and at its end.
        const auto size = static_cast<int64_t>(text.size());
        const int64_t step = size / 8 + 1;
        for (int64_t offset = 0;; offset = std::min(size, offset + step)) {
            for (const char* operation : {"completion", "signatureHelp", "info", "definition"}) {
                (void)zk::answer_scan(analyzer, module, offset, operation, text);
            }
            if (offset == size) break;
        }
    } catch (const std::exception&) {
        // Answered with the method's error result.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Like the add-on: a diagnostic without a handler throws instead of
    // printing and ending the process.
    zk::set_embedded_host(true);
    (void)work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const WorkDir& dir = work_dir();
    dir.clear();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Layout layout = lay_out(input, dir.path());
    const std::string document(layout.document);
    if (layout.chain > kLongChain) {
        const fs::path path = dir.path() / "doc.zs";
        write_file(path, document);
        analyze(document, path.string(), zk::Revision::Earlier);
        return 0;
    }
    for (const char* name : {"doc.zs", "doc.z"}) {
        const fs::path path = dir.path() / name;
        write_file(path, document);
        for (auto revision : {zk::Revision::Earlier, zk::Revision::Later}) analyze(document, path.string(), revision);
    }
    return 0;
}
