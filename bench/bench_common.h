// SPDX-License-Identifier: MIT
// Shared pieces of the benchmarks: random operands; the reference build's entry comes from the
// test harness (tests/support/harness.h).
#ifndef DORVANE_BENCH_COMMON_H
#define DORVANE_BENCH_COMMON_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "harness.h"

namespace bench {

using vec = std::vector<double>;
using entry_fn = testing_support::entry_fn;

// Values in [-1, 1); with `dominant`, n added to the diagonal of the square part.
inline vec random_matrix(size_t rows, size_t cols, uint64_t seed, bool dominant = false) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    vec m(rows * cols);
    for (double &x : m) {
        x = value(rng);
    }
    for (size_t i = 0; dominant && i < rows && i < cols; ++i) {
        m[i * cols + i] += static_cast<double>(cols);
    }
    return m;
}

// Multiply-add pairs per second, in G.
inline void set_pair_rate(benchmark::State &state, double pairs) {
    state.counters["Gpairs/s"] = benchmark::Counter(pairs * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace bench

#endif
