// The country file: loading Debian's cty.csv, and resolving one call.

#include <benchmark/benchmark.h>

#include <array>

#include "dxcc/prefix_table.h"

namespace {

// Each pass builds the table anew, with fresh problem and error strings, and destroys it before
// the next, so the time covers both.
void BM_CountryFileLoad(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> problems;
        std::string error;
        auto table = dxcc::PrefixTable::load(dxcc::kDebianFile, problems, error);
        if (!table) {
            // SkipWithError doesn't leave the loop by itself, so the return must follow it.
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_CountryFileLoad)->Unit(benchmark::kMillisecond);

// A mix of shapes: plain calls, exact calls, portable prefixes and suffixes.
void BM_ResolveOneCall(benchmark::State& state) {
    std::vector<std::string> problems;
    std::string error;
    // Loaded once, ahead of the timed loop, so that only resolve() is measured.
    const auto table = dxcc::PrefixTable::load(dxcc::kDebianFile, problems, error);
    if (!table) {
        state.SkipWithError(error.c_str());
        return;
    }
    constexpr std::array<const char*, 8> calls{"IK2ABC",   "W1AW",        "JA1XYZ",   "UA0ABC",
                                               "F/IK2ABC", "DL/IK2ABC/P", "W1AW/KG4", "VP2E/W1AW"};
    std::size_t i = 0;
    // The index wraps after eight calls (i = 8 takes "IK2ABC" again), so the reported time is an
    // average over the mix.
    for (auto _ : state) benchmark::DoNotOptimize(table->resolve(calls[i++ % calls.size()]));
}
BENCHMARK(BM_ResolveOneCall)->Unit(benchmark::kNanosecond);

}  // namespace
