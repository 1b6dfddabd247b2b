// Text typed mid-edit is a short edit of a finished program. Every checking
// fixture and corpus file is cut before each of its tokens and, in turn,
// loses each single token; every result runs through the parse and format
// roads, and a deterministic sample through the analyze road. Each request
// has a time and a memory bound: the requests of one file run in a child
// process that the test kills when a request passes either bound, so a hang
// or runaway memory fails the test with the input named instead of hanging
// or taking down the run.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "analyzer/analyzer.h"
#include "ast_printer/printer.h"
#include "lexer/lexer.h"
#include "parser_harness.h"
#include "util/block_cache.h"
#include "util/io.h"
#include "util/sanitizers.h"
#include "read_file.h"
#include "test_paths.h"

namespace {

using namespace zk;
namespace fs = std::filesystem;

using zk_test::kDataDir;
using zk_test::kRoot;

constexpr bool kSanitized = zk::kAddressSanitizer;

// About this many edits go through analyze, spread evenly over all edits;
// the sanitizers make each one ten times slower or more.
constexpr size_t kAnalyzeSample = kSanitized ? 150 : 1200;
// The bounds of one request. Far above what any edit needs (milliseconds and
// a few megabytes), far below what a runaway loop reaches.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr int64_t kMemoryMb = kSanitized ? 3072 : 1536;

// Read the way the engine reads a source file.
using zk_test::read_file;

struct Source {
    fs::path path;
    std::string text;
    Revision cut_revision;
    Revision delete_revision;
    std::vector<size_t> starts;  // byte offset of each token
    std::vector<Pos> positions;  // and its position
};

// A fixture whose first line names a revision is read in that revision
// only; the others are cut in the earlier revision and lose tokens in the
// later one. A corpus file named "later_*" is later-only.
Source load(const fs::path& path, bool corpus) {
    Source source{path, read_file(path), Revision::Earlier, Revision::Later, {}, {}};
    const std::string name = path.filename().string();
    bool later_only = corpus && name.rfind("later_", 0) == 0;
    bool earlier_only = false;
    if (!corpus) {
        const std::string first = source.text.substr(0, source.text.find('\n'));
        later_only = first.rfind("// revision: later", 0) == 0;
        earlier_only = first.rfind("// revision: earlier", 0) == 0;
    }
    if (later_only) source.cut_revision = Revision::Later;
    if (earlier_only) source.delete_revision = Revision::Earlier;

    auto buffer = io::Buffer::from_string(source.text);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, source.cut_revision);
    lexer.tokenize();
    for (const Token& token : tokens.tokens) {
        source.starts.push_back(static_cast<size_t>(token.pos.offset));
        source.positions.push_back(token.pos);
    }
    return source;
}

std::vector<Source> load_sources() {
    std::vector<fs::path> fixtures;
    for (const auto& entry : fs::recursive_directory_iterator(kDataDir / "check")) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".zs" || p.extension() == ".z")) fixtures.push_back(p);
    }
    std::vector<fs::path> corpus;
    for (const auto& entry : fs::directory_iterator(kDataDir / "corpus")) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".zs" || p.extension() == ".z")) corpus.push_back(p);
    }
    std::sort(fixtures.begin(), fixtures.end());
    std::sort(corpus.begin(), corpus.end());
    std::vector<Source> sources;
    for (const fs::path& p : fixtures) sources.push_back(load(p, false));
    for (const fs::path& p : corpus) sources.push_back(load(p, true));
    return sources;
}

// Edit k of a source: k < n cuts before token k; n <= k < 2n deletes token
// k - n with the space after it, up to the next token.
struct Edit {
    std::string text;
    Revision revision;
    std::string description;
};

size_t edit_count(const Source& source) { return 2 * source.starts.size(); }

Edit make_edit(const Source& source, size_t k) {
    const size_t n = source.starts.size();
    const bool cut = k < n;
    const size_t token = cut ? k : k - n;
    const Pos pos = source.positions[token];
    const std::string where = fmt::format("token {} at {}:{}", token, pos.line + 1, pos.col);
    if (cut) {
        return {source.text.substr(0, source.starts[token]), source.cut_revision, "cut before " + where};
    }
    const size_t end = token + 1 < n ? source.starts[token + 1] : source.text.size();
    std::string text = source.text.substr(0, source.starts[token]) + source.text.substr(end);
    return {std::move(text), source.delete_revision, "deleted " + where};
}

// What the child shares with the test: the request it is in and, when it
// found a fault itself, what it was.
struct Shared {
    std::atomic<int64_t> started_ns;  // steady clock at the request's start; 0 between requests
    std::atomic<uint32_t> edit;
    std::atomic<uint32_t> road;
    char failure[1024];
};

const char* const kRoads[] = {"parse", "format", "analyze"};

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The parse road in both modes, and the format road's printer over a clean
// format-mode parse. A loop of the parser that had to leave because a turn
// consumed nothing is a fault even where the build does not stop on it.
std::string parse_and_format(const Source& source, const Edit& edit, Shared* shared) {
    for (bool format_mode : {false, true}) {
        shared->road = format_mode ? 1 : 0;
        test::ParseOptions options;
        options.revision = edit.revision;
        options.format_mode = format_mode;
        options.primitives = true;
        options.filename = source.path.filename().string();
        test::ParseHarness harness(edit.text, options);
        ast::Node* root = harness.parse_module();
        if (!root) return "no tree";
        if (harness.parser().stalled_loops() != 0) return "a parser loop turned without consuming a token";
        if (format_mode && harness.errors().empty()) {
            auto buffer = io::Buffer::from_string(edit.text);
            Tokenization tokens;
            Lexer lexer(&buffer, &tokens, edit.revision);
            lexer.tokenize();
            AstPrinter printer(root, edit.revision);
            printer.m_comments = &tokens.comments;
            printer.m_max_line_length = 100;
            (void)printer.format_to_string();
        }
    }
    return {};
}

// The analyze road as the checking fixtures take it: the runtime, then the
// text as a module of a package in the fixture's folder (its imports of
// sibling files resolve).
void analyze(const Source& source, const Edit& edit) {
    Analyzer analyzer(edit.revision);
    analyzer.get_context()->root_path = kRoot;
    analyzer.build_runtime();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = source.path.parent_path().string();
    io::Buffer src = io::Buffer::from_string(edit.text);
    (void)analyzer.process_source(package, &src, source.path.string());
}

[[noreturn]] void run_child(const Source& source, size_t first_edit, size_t stride, Shared* shared) {
    if (!kSanitized) {
        // A backstop for the machine; the test's own bound is lower.
        const rlim_t limit = static_cast<rlim_t>(2 * kMemoryMb) << 20;
        rlimit as{limit, limit};
        setrlimit(RLIMIT_AS, &as);
    }
    const size_t count = edit_count(source);
    for (size_t k = 0; k < count; ++k) {
        shared->edit = static_cast<uint32_t>(k);
        const Edit edit = make_edit(source, k);
        std::string failure;
        shared->started_ns = now_ns();
        try {
            failure = parse_and_format(source, edit, shared);
            // The sampled edits: every `stride`-th of the whole run.
            if (failure.empty() && (first_edit + k) % stride == 0) {
                shared->road = 2;
                analyze(source, edit);
            }
        } catch (const std::exception& e) {
            failure = fmt::format("exception: {}", e.what());
        }
        shared->started_ns = 0;
        if (!failure.empty()) {
            std::snprintf(shared->failure, sizeof shared->failure, "%s", failure.c_str());
            _exit(1);
        }
    }
    _exit(0);
}

int64_t resident_mb(pid_t pid) {
    std::ifstream statm(fmt::format("/proc/{}/statm", pid));
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
}

// Runs the edits of one source in a child under the bounds; the empty
// string when all passed, else what failed and on which input.
std::string run_source(const Source& source, size_t first_edit, size_t stride, Shared* shared) {
    shared->started_ns = 0;
    shared->edit = 0;
    shared->road = 0;
    shared->failure[0] = '\0';
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) run_child(source, first_edit, stride, shared);

    auto name = [&] {
        const Edit edit = make_edit(source, shared->edit);
        return fmt::format("{} ({}), {}, {} road", source.path.string(),
                           edit.revision == Revision::Later ? "later" : "earlier", edit.description,
                           kRoads[shared->road.load()]);
    };
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            if (WIFEXITED(status)) return fmt::format("{}: {}", name(), shared->failure);
            return fmt::format("{}: the request crashed (signal {})", name(), WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        std::string over;
        const int64_t started = shared->started_ns;
        if (started != 0 && now_ns() - started > std::chrono::nanoseconds(kRequestTime).count()) {
            over = fmt::format("no answer within {} s", kRequestTime.count());
        } else if (const int64_t mb = resident_mb(pid); mb > kMemoryMb) {
            over = fmt::format("{} MB resident, over {} MB", mb, kMemoryMb);
        }
        if (!over.empty()) {
            std::string failure = fmt::format("{}: {}", name(), over);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return failure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The sources are dealt out to this many tests, so that the shards that run
// the tests in parallel share the work.
constexpr int kSlices = 8;

class EditCuts : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Slices, EditCuts, testing::Range(0, kSlices));

// Slice k takes every source whose index is k modulo the slice count; the
// analyze sample is spread over the edits of all sources, as in one run.
TEST_P(EditCuts, EveryCutAndDeletedTokenAnswersWithinBounds) {
    const std::vector<Source> sources = load_sources();
    ASSERT_GT(sources.size(), 100u);
    size_t total = 0;
    for (const Source& source : sources) total += edit_count(source);
    const size_t stride = std::max<size_t>(1, total / kAnalyzeSample);

    // Each child starts as a copy of this process and writes over what it
    // inherited: memory that earlier tests of the process left cached (large
    // inputs fill the thread's block cache and the allocator) would be
    // copied page by page in every child. Ending a request under a bound of
    // nothing gives it all back first.
    const size_t limit = block_cache::set_limit(0);
    block_cache::release(block_cache::acquire(block_cache::BLOCK_ALIGN), block_cache::BLOCK_ALIGN);
    block_cache::set_limit(limit);

    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    size_t first_edit = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        if (static_cast<int>(i % kSlices) == GetParam()) {
            const std::string failure = run_source(source, first_edit, stride, shared);
            EXPECT_TRUE(failure.empty()) << failure;
        }
        first_edit += edit_count(source);
    }
    shared->~Shared();
    munmap(memory, sizeof(Shared));
}

}  // namespace
