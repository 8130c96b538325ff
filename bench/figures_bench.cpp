// The reports' figures: the integer formatter against snprintf on the figures results.html
// and election.out print most (coordinates to one place, totals to four).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/Figures.h"

namespace {

// Both benchmarks call this with the same fixed seed, so within one build they format the same
// 4096 figures. Dividing by 3 in long double gives values up to about 33333.3 whose decimals
// rarely end early, so rounding has work to do.
std::vector<long double> figures() {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> value(0, 100000);
    std::vector<long double> out;
    for (int i = 0; i < 4096; ++i) out.push_back(static_cast<long double>(value(random)) / 3);
    return out;
}

void BM_FixedFigure(benchmark::State& state) {
    const std::vector<long double> values = figures();
    // The Arg values below arrive here as the number of decimal places, 1 or 4.
    const int places = static_cast<int>(state.range(0));
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (long double v : values) appendFixed(out, v, places, 13, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(BM_FixedFigure)->Arg(1)->Arg(4);

void BM_SnprintfFigure(benchmark::State& state) {
    const std::vector<long double> values = figures();
    const int places = static_cast<int>(state.range(0));
    std::string out;
    for (auto _ : state) {
        out.clear();
        char text[64];
        for (long double v : values) {
            // Sign, width 13 and places match the arguments of appendFixed above. The longest
            // figure, such as +33333.3333, has 11 characters and is padded to 13, well within the
            // buffer.
            const int n = std::snprintf(text, sizeof text, "%+13.*Lf", places, v);
            out.append(text, static_cast<std::size_t>(n));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(BM_SnprintfFigure)->Arg(1)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
