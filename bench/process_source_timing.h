#pragma once

// The timed step shared by the benchmarks of whole function bodies: one
// `process_source` of a generated document on a fresh analyzer with its
// runtime, as a keystroke makes it; setting up and tearing down the
// analyzer are not timed. The C allocator keeps what a request frees, as
// the add-on asks it to when it is loaded: without that, every large table a
// request frees goes back to the system and the next request faults its
// pages in again, which no keystroke in the editor pays.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analyzer/analyzer.h"
#include "util/block_cache.h"
#include "util/io.h"

namespace zk::bench {

inline void time_process_source(benchmark::State& state, const std::string& text) {
    const std::string root = (std::filesystem::path(ZK_SOURCE_DIR) / "zel-root").string();
    block_cache::keep_freed_heap();
    for (auto _ : state) {
        state.PauseTiming();
        auto analyzer = std::make_unique<Analyzer>(Revision::Earlier);
        analyzer->get_context()->root_path = root;
        analyzer->build_runtime();
        ast::Package* package = analyzer->add_package("app");
        package->src_path = "/virtual/app";
        io::Buffer src = io::Buffer::from_string(text);
        state.ResumeTiming();

        ast::Module* module = analyzer->process_source(package, &src, "/virtual/app/long.zs");
        benchmark::DoNotOptimize(module);

        state.PauseTiming();
        analyzer.reset();
        state.ResumeTiming();
    }
    state.counters["statements"] = static_cast<double>(state.range(0));
}

}  // namespace zk::bench
