// SPDX-License-Identifier: MIT
// Elimination ('t'), determinant ('d') and inverse ('i') of random n x n matrices: the library,
// its step-by-step reference build, and OpenBLAS on one thread (dgetrf for 't' and 'd', dgetrf
// followed by dgetri for 'i'). Every variant starts from the same operand each iteration; the
// OpenBLAS runs include the copy of the operand into their in-place buffer, as the library's
// runs include theirs. Run: dorvane_elimination_bench [--benchmark_filter=...].
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "harness.h"

extern "C" {
// dgetrf_ factors the n x n buffer in place in LAPACK's column-major layout; every argument goes
// by pointer, ipiv receives the row exchanges and info is 0 on success.
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
// With lwork = -1, dgetri_ inverts nothing and writes the workspace length it wants into work[0];
// BM_OpenBlasGetrfGetri uses that query once before its loop.
void dgetri_(const int *n, double *a, const int *lda, const int *ipiv, double *work, const int *lwork,
             int *info);
void openblas_set_num_threads(int threads);
}

namespace {

using entry = int32_t (*)(int32_t, const double *, uint32_t, uint32_t, const double *, uint32_t, uint32_t,
                          double *, double *, int32_t *);

// Seeded by the order n, so every benchmark at one order, library or OpenBLAS, starts from the
// same operand; no diagonal is made dominant.
std::vector<double> operand(size_t n) {
    std::mt19937_64 rng(n);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> a(n * n);
    for (double &x : a) {
        x = value(rng);
    }
    return a;
}

// Only the order is reported; no rate is set, so variants compare by time per iteration.
void set_counters(benchmark::State &state, size_t n) {
    state.counters["n"] = static_cast<double>(n);
}

// call is bound at compile time, so one template serves matrix (through shipped) and the reference
// build alike; b is null with 0 x 0 because each operation here takes one operand.
template <entry call>
void library_op(benchmark::State &state, char op) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<double> a = operand(n);
    std::vector<double> result(n * n);
    for (auto _ : state) {
        const int32_t status = call(op, a.data(), static_cast<uint32_t>(n), static_cast<uint32_t>(n), nullptr, 0, 0,
                                    result.data(), nullptr, nullptr);
        // Keeping status and the result buffer observed stops the compiler from dropping a call
        // whose output is never read.
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(result.data());
    }
    set_counters(state, n);
}

// Gives matrix exactly the entry signature, so it can be a template argument of library_op next to
// dorvane_reference_matrix.
int32_t shipped(int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b, uint32_t br, uint32_t bc,
                double *r, double *r2, int32_t *s) {
    return matrix(op, a, ar, ac, b, br, bc, r, r2, s);
}

void BM_Triangularize(benchmark::State &state) { library_op<shipped>(state, 't'); }
void BM_TriangularizeReference(benchmark::State &state) { library_op<dorvane_reference_matrix>(state, 't'); }
void BM_Determinant(benchmark::State &state) { library_op<shipped>(state, 'd'); }
void BM_Inverse(benchmark::State &state) { library_op<shipped>(state, 'i'); }
void BM_InverseReference(benchmark::State &state) { library_op<dorvane_reference_matrix>(state, 'i'); }

// The operand is transposed for the column-major routines; LU of the transpose costs the same.
void BM_OpenBlasGetrf(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = operand(static_cast<size_t>(n));
    std::vector<double> lu(a.size());
    std::vector<int> pivots(static_cast<size_t>(n));
    for (auto _ : state) {
        // The copy sits inside the timed loop because dgetrf_ overwrites lu; without it every
        // iteration after the first would factor the previous LU.
        std::memcpy(lu.data(), a.data(), a.size() * sizeof(double));
        int info = 0;
        dgetrf_(&n, &n, lu.data(), &n, pivots.data(), &info);
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(lu.data());
    }
    set_counters(state, static_cast<size_t>(n));
}

void BM_OpenBlasGetrfGetri(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = operand(static_cast<size_t>(n));
    std::vector<double> lu(a.size());
    std::vector<int> pivots(static_cast<size_t>(n));
    int lwork = -1;
    int info = 0;
    double size = 0;
    // The query runs while lu still holds zeros, which is harmless because a workspace query reads
    // only n.
    dgetri_(&n, lu.data(), &n, pivots.data(), &size, &lwork, &info);
    lwork = static_cast<int>(size);
    // At least one element is allocated even if the query returns 0, so work.data() always points
    // into a buffer.
    std::vector<double> work(static_cast<size_t>(lwork > 1 ? lwork : 1));
    for (auto _ : state) {
        std::memcpy(lu.data(), a.data(), a.size() * sizeof(double));
        // The info from dgetrf_ is overwritten by dgetri_ before it is read.
        dgetrf_(&n, &n, lu.data(), &n, pivots.data(), &info);
        dgetri_(&n, lu.data(), &n, pivots.data(), work.data(), &lwork, &info);
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(lu.data());
    }
    set_counters(state, static_cast<size_t>(n));
}

void orders(benchmark::internal::Benchmark *b) {
    // 48 and 1000 sit among the powers of two so orders that no power-of-two block divides are
    // measured too.
    for (int n : {4, 8, 16, 32, 48, 64, 128, 256, 512, 1000, 1024}) {
        b->Arg(n);
    }
}

// The step-by-step reference builds run at these four orders only.
void reference_orders(benchmark::internal::Benchmark *b) {
    for (int n : {16, 64, 256, 1024}) {
        b->Arg(n);
    }
}

// Registration order fixes the order of runs and of report rows; times are shown in microseconds.
BENCHMARK(BM_Triangularize)->Apply(orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Determinant)->Apply(orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBlasGetrf)->Apply(orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Inverse)->Apply(orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBlasGetrfGetri)->Apply(orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriangularizeReference)->Apply(reference_orders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InverseReference)->Apply(reference_orders)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    // OpenBLAS is held to one thread before any benchmark runs, so every OpenBLAS run uses a
    // single thread.
    openblas_set_num_threads(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
