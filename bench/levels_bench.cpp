// SPDX-License-Identifier: MIT
// Each kernel level of the fast build on its own, for the operations whose time is mostly kernel
// time: "*", "t", "f", "i" at n = 512 (and any sizes given as --benchmark_filter picks), through
// the level-capped test build. Shows what the generic level (the compiler's vectors, the fast level
// of architectures without one of their own) gives beside the x86 levels and the straightforward
// loops.
#include "bench_common.h"

extern "C" int32_t dorvane_paths_matrix_at(int32_t level, int32_t op, const double *a, uint32_t a_rows,
                                           uint32_t a_cols, const double *b, uint32_t b_rows, uint32_t b_cols,
                                           double *result, double *result2, int32_t *swaps);
extern "C" int32_t dorvane_paths_cpu_level(void);

namespace {

const char *const kLevelNames[] = {"straightforward", "generic", "sse2", "avx2", "avx512"};

void run(benchmark::State &state, char op, int level) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    if (level > dorvane_paths_cpu_level()) {
        state.SkipWithError("level not available on this CPU");
        return;
    }
    const bench::vec a = bench::random_matrix(n, n, 1, op != '*');
    const bench::vec b = bench::random_matrix(n, n, 2);
    bench::vec result(static_cast<size_t>(n) * n);
    for (auto _ : state) {
        const double *second = op == '*' ? b.data() : nullptr;
        const int32_t status = dorvane_paths_matrix_at(level, op, a.data(), n, n, second, second ? n : 0,
                                                       second ? n : 0, result.data(), nullptr, nullptr);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    const double pairs = op == '*' ? double(n) * n * n : op == 'i' ? double(n) * n * n : double(n) * n * n / 3;
    bench::set_pair_rate(state, pairs);
}

void register_all() {
    for (const char op : {'*', 't', 'f', 'i'}) {
        for (int level = 0; level < 5; ++level) {
            const std::string name = std::string("level/") + op + "/" + kLevelNames[level];
            benchmark::RegisterBenchmark(name.c_str(), [op, level](benchmark::State &s) { run(s, op, level); })
                ->Arg(512)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

const int registered = (register_all(), 0);

}  // namespace

BENCHMARK_MAIN();
