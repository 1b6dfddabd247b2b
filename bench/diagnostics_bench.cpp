// Converting a document's diagnostics to the editor's JSON: every error's byte
// offset becomes a UTF-16 offset. A document with many errors (the format
// road keeps every parse error) must not pay a rescan of the text per error.
#include <benchmark/benchmark.h>

#include <string>

#include "analyzer/diagnostics.h"
#include "ast/module.h"

namespace {

// `lines` lines mixing ASCII, 2-, 3- and 4-byte characters, with one error
// at the start of each line.
struct ManyErrors {
    std::string text;
    zk::ast::Module module;

    explicit ManyErrors(int lines) {
        for (int i = 0; i < lines; ++i) {
            const auto offset = static_cast<int64_t>(text.size());
            module.errors.add(zk::Error{"expected ';'", zk::Pos::from_offset(offset), 1, {}});
            text += "let caf\xC3\xA9 = \"\xE2\x82\xAC \xF0\x9F\x98\x80\" + x;\n";
        }
    }
};

void BM_CollectErrors(benchmark::State& state) {
    ManyErrors document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        boost::json::array entries = zk::collect_errors(&document.module, document.text);
        benchmark::DoNotOptimize(entries.data());
    }
}
BENCHMARK(BM_CollectErrors)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
