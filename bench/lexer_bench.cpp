// Lexing throughput over a generated source of about 1 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "lexer/lexer.h"

namespace {

// Appends whole copies of one sample chunk until the text holds at least target_bytes, so it can
// overshoot by less than a chunk; a target of 0 gives an empty text. The line total goes out
// through lines, which must not be null.
std::string generate_source(size_t target_bytes, size_t* lines) {
    // In a raw string the \n of "gamma\n" stays a backslash and a letter, so the newline count
    // below leaves it out.
    static const char* const BLOCK = R"ZEL(// A small module chunk with a realistic mix of tokens.
import std.io as io
/* block comment spanning
   two lines */
struct Point<T> {
    x: T
    y: T

    func length(this) -> float {
        return sqrt(this.x * this.x + this.y * this.y)
    }
}

enum Shape { Circle(float), Rect { w: float, h: float }, Empty }

func area(s: &Shape) -> float {
    switch s {
        case Circle(r) => 3.14159 * r * r,
        case Rect { w, h } => w * h,
        else => 0.0,
    }
}

export func main() -> int {
    var total = 0
    let names = ["alpha", "beta", "gamma\n", 'c']
    for i in 0..100 {
        total += i * 0x1F - (i >> 2) % 7 # trailing comment
        if total >= 1_000 && names.len() != 0 { break }
    }
    let msg = `raw text`
    print("total: {}", total, 1e-5, 0b1010, 017)
    return total
}

)ZEL";
    std::string out;
    // The extra room takes the last copy's overshoot, so appending need not reallocate.
    out.reserve(target_bytes + 2048);
    size_t block_lines = 0;
    for (const char* p = BLOCK; *p; ++p) block_lines += *p == '\n';
    *lines = 0;
    while (out.size() < target_bytes) {
        out += BLOCK;
        *lines += block_lines;
    }
    return out;
}

// state.range(0): the size of the generated source in bytes.
void BM_Lex(benchmark::State& state) {
    size_t lines = 0;
    const std::string source = generate_source(static_cast<size_t>(state.range(0)), &lines);
    size_t tokens = 0;
    for (auto _ : state) {
        // The buffer and the token list are made afresh in each iteration, so their setup and
        // release are timed along with the lexing.
        auto buffer = zk::io::Buffer::from_string(source);
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        lexer.tokenize();
        tokens = result.tokens.size();
        benchmark::DoNotOptimize(result.tokens.back());
    }
    // Uses the real length, since the text may be longer than the size asked for.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    // The flag multiplies one pass's lines by the iterations before dividing by time: 1,000 lines,
    // 10 iterations and 2 s give 5,000 lines/s.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tokens"] = static_cast<double>(tokens);
}
// A typical document, and a large (about 1 MB) one.
BENCHMARK(BM_Lex)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
