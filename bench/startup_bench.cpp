// Start-up of one request: the runtime (intrinsics and runtime modules) and
// every module of our standard library, processed into a fresh context.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "util/io.h"

namespace {

namespace fs = std::filesystem;

// The repository's own installation root, found beside this file.
const std::string kRoot = (fs::path(__FILE__).parent_path().parent_path() / "zel-root").string();

void BM_StartupRuntimeAndStdlib(benchmark::State& state) {
    std::vector<std::string> std_files;
    for (const auto& entry : fs::directory_iterator(fs::path(kRoot) / "src" / "stdlib" / "std")) {
        if (entry.path().extension() == ".zs") std_files.push_back(entry.path().string());
    }
    for (auto _ : state) {
        zk::Analyzer analyzer;
        analyzer.get_context()->root_path = kRoot;
        analyzer.build_runtime();
        zk::CompilationContext* ctx = analyzer.get_context();
        for (const std::string& path : std_files) {
            zk::io::Buffer src = zk::io::Buffer::from_file(path);
            benchmark::DoNotOptimize(analyzer.process_source(ctx->stdlib_package, &src, path));
        }
    }
}
BENCHMARK(BM_StartupRuntimeAndStdlib)->Unit(benchmark::kMicrosecond);

}  // namespace
