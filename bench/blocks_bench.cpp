// Checking one long function body: 2,000 statements in 300 blocks, nested
// and in sequence, with variables, moves, ifs and loops. Every block end
// checks the function's flow and every if and loop joins flows; the cost
// must grow with the body, not with the body times its blocks. Compare the
// times of the three sizes: 500, 2,000 and 4,000 statements.

#include <benchmark/benchmark.h>

#include <string>

#include "process_source_timing.h"

namespace {

// A function of about `statements` statements, in groups of 33 that each
// open five blocks (a plain block, two branches, two loop bodies): 2,000
// statements make about 300 blocks.
// Every fourth group closes the plain blocks the groups before it left
// open, so the body mixes nesting and sequence.
std::string long_function(int statements) {
    std::string text =
        "struct Buffer {\n    size: int;\n}\n\n"
        "func make(size: int) Buffer {\n    return Buffer{size: size};\n}\n\n"
        "func consume(value: Buffer) {}\n\n"
        "func long_body(c: bool, n: int) {\n";
    int open = 0;
    for (int g = 0, made = 0; made < statements; ++g, made += 33) {
        const std::string i = std::to_string(g);
        text += "{\n";
        ++open;
        text += "let a" + i + ": Buffer = make(n);\n";
        text += "let b" + i + " = move a" + i + ";\n";
        text += "var k" + i + " = n + " + i + ";\n";
        text += "if c {\nk" + i + " = k" + i + " + 1;\nconsume(move b" + i + ");\n} else {\nk" + i + " = 0;\n}\n";
        text += "while k" + i + " > 0 {\nk" + i + " = k" + i + " - 1;\n}\n";
        text += "for j in 0..k" + i + " {\nlet t" + i + " = j + k" + i + ";\n}\n";
        text += "k" + i + " = k" + i + " * 2;\n";
        for (int f = 0; f < 20; ++f) text += "k" + i + " = k" + i + " + n - " + std::to_string(f) + ";\n";
        if (g % 4 == 3) {
            for (; open > 0; --open) text += "}\n";
        }
    }
    for (; open > 0; --open) text += "}\n";
    text += "}\n";
    return text;
}

void BM_LongFunctionBody(benchmark::State& state) {
    zk::bench::time_process_source(state, long_function(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LongFunctionBody)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
