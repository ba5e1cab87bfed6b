// SPDX-License-Identifier: MIT
// The factorization: the library against its reference build and OpenBLAS dgetrf on one thread
// (partial pivoting, column-major; a peer for time, not for bits) at n = 128 .. 1024. Rates
// count n^3 / 3 multiply-add pairs.
#include "bench_common.h"

extern "C" {
// Each library case runs one shared loop that factorizes a fixed random n x n matrix (seed 11)
// through the given entry into a separate result, so the operand stays intact across iterations.
// The OpenBLAS case works in place instead. It needs a fresh copy before every call, made outside
// the timed region. Every case reports the same n^3 / 3 pair count, so the rates compare directly.
void openblas_set_num_threads(int);
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
}

namespace {

using bench::vec;

void factorization(benchmark::State &state, bench::entry_fn entry) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const vec a = bench::random_matrix(n, n, 11, true);
    vec r(static_cast<size_t>(n) * n);
    for (auto _ : state) {
        // Any status other than MATRIX_OK marks the run as failed and ends the loop, so no rate is
        // reported from bad calls.
        if (entry('f', a.data(), n, n, nullptr, 0, 0, r.data(), nullptr, nullptr) != MATRIX_OK) {
            state.SkipWithError("factorization failed");
            break;
        }
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    const double d = n;
    // For example, n = 128 gives 2,097,152 / 3, about 699,051 pairs per call.
    bench::set_pair_rate(state, d * d * d / 3);
}

void library(benchmark::State &state) { factorization(state, matrix); }
void reference(benchmark::State &state) { factorization(state, dorvane_reference_matrix); }

void openblas(benchmark::State &state) {
    openblas_set_num_threads(1);
    const int n = static_cast<int>(state.range(0));
    const vec a = bench::random_matrix(n, n, 11, true);
    vec r(a.size());
    std::vector<int> pivots(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        // dgetrf_ overwrites its matrix with the factors, so without this copy every later
        // iteration would factorize an already factored matrix.
        r = a;
        state.ResumeTiming();
        int info = 0;
        dgetrf_(&n, &n, r.data(), &n, pivots.data(), &info);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    const double d = n;
    bench::set_pair_rate(state, d * d * d / 3);
}

}  // namespace

BENCHMARK(library)->Name("factorization/library")->RangeMultiplier(2)->Range(128, 1024)->Unit(benchmark::kMillisecond);
// The reference build is timed on a single call per size.
BENCHMARK(reference)->Name("factorization/reference")->RangeMultiplier(2)->Range(128, 1024)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(openblas)->Name("factorization/openblas_dgetrf")->RangeMultiplier(2)->Range(128, 1024)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
