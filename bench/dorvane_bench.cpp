// SPDX-License-Identifier: MIT
// Every operation of the library beside its reference build and the peers, at sizes 4 to 1024
// (the product, elimination, determinant, inverse and factorization to 4096, the element-wise
// operations and the transposes to 4096, past the last-level cache; Householder to 256), the
// product in the thin shapes of elimination's delayed updates (inner dimension 50 or 64),
// elimination, determinant and inverse of operands whose rows are exchanged at nearly every step
// (orders 48 and 1000 among them), and the Householder reduction of a tall 512 x 128 operand.
// Rates are in GFLOP/s of the nominal operation counts below (for the transpose: G elements
// moved per second; for the tall reduction: of its exact work). Run through bench/run.sh, or
// alone with --benchmark_filter (e.g. 'inverse_exchanges/.*/1000').
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <Eigen/Dense>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dorvane_parallel.h"
#include "harness.h"

extern "C" {
void openblas_set_num_threads(int);
char *openblas_get_corename(void);
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
void dgetri_(const int *n, double *a, const int *lda, const int *ipiv, double *work, const int *lwork,
             int *info);
void dgeqrf_(const int *m, const int *n, double *a, const int *lda, double *tau, double *work,
             const int *lwork, int *info);
void dorgqr_(const int *m, const int *n, const int *k, double *a, const int *lda, const double *tau,
             double *work, const int *lwork, int *info);
}

void plain_add(std::size_t n, const double *a, const double *b, double *out);
void plain_subtract(std::size_t n, const double *a, const double *b, double *out);
void plain_scale(std::size_t n, double s, const double *x, double *out);

namespace {

using vec = std::vector<double>;
using entry_fn = testing_support::entry_fn;
using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ColMatrix = Eigen::MatrixXd;

vec random_matrix(size_t rows, size_t cols, uint64_t seed, bool dominant = false) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    vec m(rows * cols);
    for (double &x : m) {
        x = value(rng);
    }
    if (dominant) {
        for (size_t i = 0; i < rows && i < cols; ++i) {
            m[i * cols + i] += static_cast<double>(cols);
        }
    }
    return m;
}

// The operand of the *_exchanges tables: values in [-1, 1) as they come (seeded by the order), so
// that partial pivoting exchanges rows at nearly every step. The other tables give "t", "d", "i"
// and "f" a dominant diagonal: no step exchanges rows.
vec exchanging_operand(size_t n) { return random_matrix(n, n, n); }

void set_rate(benchmark::State &state, double flops) {
    state.counters["GFLOPS"] = benchmark::Counter(flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// The library (or its reference) through its entry.
void run_entry(benchmark::State &state, entry_fn entry, char op, size_t n, bool exchanging = false) {
    const uint32_t d = static_cast<uint32_t>(n);
    const bool dominant = op == 't' || op == 'd' || op == 'i' || op == 'f';
    vec a = exchanging ? exchanging_operand(n) : random_matrix(n, n, 1, dominant);
    vec b = random_matrix(n, n, 2);
    vec r(n * n);
    vec r2(n * n);
    double s = 0.75;
    const double nn = static_cast<double>(n) * n;
    const double n3 = nn * static_cast<double>(n);
    int32_t status = 0;
    for (auto _ : state) {
        switch (op) {
        case '+':
        case '-': status = entry(op, a.data(), d, d, b.data(), d, d, r.data(), nullptr, nullptr); break;
        case '.': status = entry(op, a.data(), d, d, &s, 1, 1, r.data(), nullptr, nullptr); break;
        case '*': status = entry(op, a.data(), d, d, b.data(), d, d, r.data(), nullptr, nullptr); break;
        case 'x': status = entry(op, a.data(), d, d, nullptr, 0, 0, r.data(), nullptr, nullptr); break;
        case 'X': status = entry('x', r.data(), d, d, nullptr, 0, 0, r.data(), nullptr, nullptr); break;
        case 'h': status = entry(op, a.data(), d, d, nullptr, 0, 0, r.data(), r2.data(), nullptr); break;
        default: status = entry(op, a.data(), d, d, nullptr, 0, 0, r.data(), nullptr, nullptr); break;
        }
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    if (status != MATRIX_OK) {
        state.SkipWithError("status not MATRIX_OK");
    }
    switch (op) {
    case '*': set_rate(state, 2 * n3); break;
    case 't': case 'f': case 'd': set_rate(state, 2 * n3 / 3); break;
    case 'i': set_rate(state, 2 * n3); break;
    case 'h': set_rate(state, 8 * n3 / 3); break;
    case 'v': set_rate(state, nn); break;
    default: set_rate(state, nn); break;
    }
}

// The companion library on `threads` threads, as an entry.
template <int threads>
int32_t on_threads(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols, const double *b, uint32_t b_rows,
                   uint32_t b_cols, double *result, double *result2, int32_t *swaps) {
    return matrix_parallel(threads, op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
}

// The peers, one function per operation.
void run_plain(benchmark::State &state, char op, size_t n) {
    vec a = random_matrix(n, n, 1), b = random_matrix(n, n, 2), r(n * n);
    for (auto _ : state) {
        if (op == '+') plain_add(n * n, a.data(), b.data(), r.data());
        if (op == '-') plain_subtract(n * n, a.data(), b.data(), r.data());
        if (op == '.') plain_scale(n * n, 0.75, a.data(), r.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    set_rate(state, static_cast<double>(n) * n);
}

void run_openblas(benchmark::State &state, char op, size_t n, bool exchanging = false) {
    const int d = static_cast<int>(n);
    const bool dominant = op != '*' && op != 'x' && op != 'X';
    vec a = exchanging ? exchanging_operand(n) : random_matrix(n, n, 1, dominant);
    vec b = random_matrix(n, n, 2), r(n * n), work;
    std::vector<int> pivots(n);
    int info = 0;
    const double nn = static_cast<double>(n) * n, n3 = nn * static_cast<double>(n);
    if (op == 'i' || op == 'h') {
        double query = 0;
        int lwork = -1;
        if (op == 'i') dgetri_(&d, r.data(), &d, pivots.data(), &query, &lwork, &info);
        if (op == 'h') dgeqrf_(&d, &d, r.data(), &d, b.data(), &query, &lwork, &info);
        work.resize(static_cast<size_t>(query) + n * 64);
    }
    const int lwork = static_cast<int>(work.size());
    for (auto _ : state) {
        switch (op) {
        case '*':
            cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, d, d, d, 1.0, a.data(), d, b.data(), d, 0.0,
                        r.data(), d);
            break;
        case 'x': cblas_domatcopy(CblasRowMajor, CblasTrans, d, d, 1.0, a.data(), d, r.data(), d); break;
        case 'X': cblas_dimatcopy(CblasRowMajor, CblasTrans, d, d, 1.0, r.data(), d, d); break;
        case 't':
        case 'f':
        case 'd':
            std::memcpy(r.data(), a.data(), n * n * sizeof(double));
            dgetrf_(&d, &d, r.data(), &d, pivots.data(), &info);
            break;
        case 'i':
            std::memcpy(r.data(), a.data(), n * n * sizeof(double));
            dgetrf_(&d, &d, r.data(), &d, pivots.data(), &info);
            dgetri_(&d, r.data(), &d, pivots.data(), work.data(), &lwork, &info);
            break;
        case 'h':
            std::memcpy(r.data(), a.data(), n * n * sizeof(double));
            dgeqrf_(&d, &d, r.data(), &d, b.data(), work.data(), &lwork, &info);
            dorgqr_(&d, &d, &d, r.data(), &d, b.data(), work.data(), &lwork, &info);
            break;
        }
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    switch (op) {
    case '*': set_rate(state, 2 * n3); break;
    case 't': case 'f': case 'd': set_rate(state, 2 * n3 / 3); break;
    case 'i': set_rate(state, 2 * n3); break;
    case 'h': set_rate(state, 8 * n3 / 3); break;
    default: set_rate(state, nn); break;
    }
}

void run_eigen(benchmark::State &state, char op, size_t n) {
    const Eigen::Index d = static_cast<Eigen::Index>(n);
    const bool dominant = op != '*' && op != 'x' && op != '+' && op != '-' && op != '.';
    vec a0 = random_matrix(n, n, 1, dominant), b0 = random_matrix(n, n, 2);
    RowMatrix a = Eigen::Map<RowMatrix>(a0.data(), d, d), b = Eigen::Map<RowMatrix>(b0.data(), d, d), r(d, d);
    const double nn = static_cast<double>(n) * n, n3 = nn * static_cast<double>(n);
    double det = 0;
    for (auto _ : state) {
        switch (op) {
        case '+': r.noalias() = a + b; break;
        case '-': r.noalias() = a - b; break;
        case '.': r.noalias() = 0.75 * a; break;
        case '*': r.noalias() = a * b; break;
        case 'x': r.noalias() = a.transpose(); break;
        case 't': case 'f': {
            Eigen::PartialPivLU<RowMatrix> lu(a);
            benchmark::DoNotOptimize(lu.matrixLU().data());
            break;
        }
        case 'd': det = a.determinant(); benchmark::DoNotOptimize(det); break;
        case 'i': r.noalias() = a.inverse(); break;
        case 'h': {
            Eigen::HouseholderQR<RowMatrix> qr(a);
            r = qr.householderQ();
            break;
        }
        }
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    switch (op) {
    case '*': set_rate(state, 2 * n3); break;
    case 't': case 'f': case 'd': set_rate(state, 2 * n3 / 3); break;
    case 'i': set_rate(state, 2 * n3); break;
    case 'h': set_rate(state, 8 * n3 / 3); break;
    default: set_rate(state, nn); break;
    }
}

// The product of an m x n and an n x p matrix, of the library (entry given) or OpenBLAS (none).
void run_product_shape(benchmark::State &state, entry_fn entry, size_t m, size_t n, size_t p) {
    vec a = random_matrix(m, n, 1), b = random_matrix(n, p, 2), r(m * p);
    int32_t status = MATRIX_OK;
    for (auto _ : state) {
        if (entry != nullptr) {
            status = entry('*', a.data(), static_cast<uint32_t>(m), static_cast<uint32_t>(n), b.data(),
                           static_cast<uint32_t>(n), static_cast<uint32_t>(p), r.data(), nullptr, nullptr);
        } else {
            cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(m), static_cast<int>(p),
                        static_cast<int>(n), 1.0, a.data(), static_cast<int>(n), b.data(), static_cast<int>(p),
                        0.0, r.data(), static_cast<int>(p));
        }
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    if (status != MATRIX_OK) {
        state.SkipWithError("status not MATRIX_OK");
    }
    set_rate(state, 2.0 * static_cast<double>(m) * static_cast<double>(n) * static_cast<double>(p));
}

// The exact work of "h" on an m x n operand (m >= n), in flops: the products the fast path makes
// (docs/performance.md), step 0 an m x m by m x n product, each step k > 0 an (m - k) x (m - k)
// by (m - k) x (m + n) one, 2 flops per multiply-add pair.
double householder_exact_flops(double m, double n) {
    double pairs = 0.0;
    for (double k = 0; k < n; ++k) {
        pairs += (m - k) * (m - k) * (k == 0 ? n : m + n);
    }
    return 2.0 * pairs;
}

// The Householder reduction of an m x n operand through the library, rated by its exact work.
void run_householder_shape(benchmark::State &state, size_t m, size_t n) {
    const uint32_t rows = static_cast<uint32_t>(m), cols = static_cast<uint32_t>(n);
    vec a = random_matrix(m, n, 7), q(m * m), r(m * n);
    int32_t status = MATRIX_OK;
    for (auto _ : state) {
        status = matrix('h', a.data(), rows, cols, nullptr, 0, 0, q.data(), r.data(), nullptr);
        benchmark::DoNotOptimize(q.data());
        benchmark::ClobberMemory();
    }
    if (status != MATRIX_OK) {
        state.SkipWithError("status not MATRIX_OK");
    }
    set_rate(state, householder_exact_flops(static_cast<double>(m), static_cast<double>(n)));
}

struct operation {
    char op;
    const char *name;
    size_t largest;            // of the library and OpenBLAS
    size_t largest_reference;  // of the reference build
    size_t largest_eigen;
    bool openblas, eigen, plain;
};

// "X" stands for the in-place transpose here.
const operation kOperations[] = {
    {'*', "product", 4096, 512, 2048, true, true, false},
    {'+', "sum", 4096, 4096, 4096, false, true, true},
    {'-', "difference", 4096, 4096, 4096, false, true, true},
    {'.', "scaling", 4096, 4096, 4096, false, true, true},
    {'x', "transpose", 4096, 4096, 4096, true, true, false},
    {'X', "transpose_in_place", 4096, 4096, 4096, true, false, false},
    {'v', "pivoting", 1024, 1024, 1024, false, false, false},
    {'t', "triangularization", 4096, 512, 1024, true, true, false},
    {'d', "determinant", 4096, 512, 1024, true, true, false},
    {'i', "inverse", 4096, 256, 1024, true, true, false},
    {'f', "factorization", 4096, 1024, 1024, true, true, false},
    {'h', "householder", 256, 256, 256, true, true, false},
};

// Elimination, determinant and inverse of operands that exchange rows at nearly every step
// (exchanging_operand), beside OpenBLAS's dgetrf (and dgetri), named <operation>_exchanges; the
// orders include 48 and 1000, which are no powers of two.
struct exchanging {
    char op;
    const char *name;
    bool reference;
};

const exchanging kExchanging[] = {
    {'t', "triangularization_exchanges", true},
    {'d', "determinant_exchanges", false},
    {'i', "inverse_exchanges", true},
};

const size_t kExchangingOrders[] = {4, 8, 16, 32, 48, 64, 128, 256, 512, 1000, 1024};
const size_t kExchangingReferenceOrders[] = {16, 64, 256, 1024};

// Thin products, named by their large dimension: "product_inner64/N" is N x 64 times 64 x N (the
// delayed updates of elimination), "product_inner50/N" N x 50 times 50 x N, "product_outer50/N"
// 50 x N times N x 50.
struct shape {
    const char *name;
    size_t large;
    size_t m, n, p;
};

const shape kShapes[] = {
    {"product_inner64", 1024, 1024, 64, 1024},
    {"product_inner64", 4096, 4096, 64, 4096},
    {"product_inner50", 2000, 2000, 50, 2000},
    {"product_outer50", 2000, 50, 2000, 50},
};

}  // namespace

int main(int argc, char **argv) {
    openblas_set_num_threads(1);
    // Which kernels OpenBLAS picked for this CPU (an environment that names a core type holds it
    // to that core's kernels): every report says what the peer ran.
    benchmark::AddCustomContext("openblas_core", openblas_get_corename());
    Eigen::setNbThreads(1);
    // With DORVANE_BENCH_PARALLEL set (bench/run.sh's second run, on every CPU): the companion
    // library on 1 and 2 threads, and OpenBLAS on 2, from order 256, instead of the tables below.
    if (std::getenv("DORVANE_BENCH_PARALLEL") != nullptr) {
        for (const operation &o : kOperations) {
            if (std::strchr("*+tdif", o.op) == nullptr) {
                continue;
            }
            for (size_t n = 256; n <= o.largest; n *= 2) {
                const std::string size = "/" + std::to_string(n);
                const std::string op = o.name;
                benchmark::RegisterBenchmark((op + "/dorvane" + size).c_str(),
                                             [o, n](benchmark::State &s) { run_entry(s, &matrix, o.op, n); });
                benchmark::RegisterBenchmark((op + "/parallel1" + size).c_str(),
                                             [o, n](benchmark::State &s) { run_entry(s, &on_threads<1>, o.op, n); });
                benchmark::RegisterBenchmark((op + "/parallel2" + size).c_str(),
                                             [o, n](benchmark::State &s) { run_entry(s, &on_threads<2>, o.op, n); });
                if (o.openblas) {
                    benchmark::RegisterBenchmark((op + "/openblas2" + size).c_str(), [o, n](benchmark::State &s) {
                        openblas_set_num_threads(2);
                        run_openblas(s, o.op, n);
                        openblas_set_num_threads(1);
                    });
                }
            }
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    for (const operation &o : kOperations) {
        for (size_t n = 4; n <= o.largest; n *= 2) {
            const std::string size = "/" + std::to_string(n);
            const std::string op = o.name;
            benchmark::RegisterBenchmark((op + "/dorvane" + size).c_str(),
                                         [o, n](benchmark::State &s) { run_entry(s, &matrix, o.op, n); });
            if (n <= o.largest_reference) {
                benchmark::RegisterBenchmark((op + "/reference" + size).c_str(), [o, n](benchmark::State &s) {
                    run_entry(s, &dorvane_reference_matrix, o.op, n);
                });
            }
            if (o.openblas) {
                benchmark::RegisterBenchmark((op + "/openblas" + size).c_str(),
                                             [o, n](benchmark::State &s) { run_openblas(s, o.op, n); });
            }
            if (o.eigen && n <= o.largest_eigen) {
                benchmark::RegisterBenchmark((op + "/eigen" + size).c_str(),
                                             [o, n](benchmark::State &s) { run_eigen(s, o.op, n); });
            }
            if (o.plain) {
                benchmark::RegisterBenchmark((op + "/plain_loop" + size).c_str(),
                                             [o, n](benchmark::State &s) { run_plain(s, o.op, n); });
            }
        }
    }
    for (const shape &t : kShapes) {
        const std::string name = std::string(t.name) + "/";
        const std::string size = "/" + std::to_string(t.large);
        benchmark::RegisterBenchmark((name + "dorvane" + size).c_str(),
                                     [t](benchmark::State &s) { run_product_shape(s, &matrix, t.m, t.n, t.p); });
        benchmark::RegisterBenchmark((name + "openblas" + size).c_str(),
                                     [t](benchmark::State &s) { run_product_shape(s, nullptr, t.m, t.n, t.p); });
    }
    for (const exchanging &e : kExchanging) {
        const std::string op = e.name;
        for (const size_t n : kExchangingOrders) {
            const std::string size = "/" + std::to_string(n);
            benchmark::RegisterBenchmark((op + "/dorvane" + size).c_str(),
                                         [e, n](benchmark::State &s) { run_entry(s, &matrix, e.op, n, true); });
            benchmark::RegisterBenchmark((op + "/openblas" + size).c_str(),
                                         [e, n](benchmark::State &s) { run_openblas(s, e.op, n, true); });
        }
        for (const size_t n : kExchangingReferenceOrders) {
            if (e.reference) {
                benchmark::RegisterBenchmark((op + "/reference/" + std::to_string(n)).c_str(),
                                             [e, n](benchmark::State &s) {
                                                 run_entry(s, &dorvane_reference_matrix, e.op, n, true);
                                             });
            }
        }
    }
    // "householder_tall128/dorvane/512": the Householder reduction of a 512 x 128 operand.
    benchmark::RegisterBenchmark("householder_tall128/dorvane/512",
                                 [](benchmark::State &s) { run_householder_shape(s, 512, 128); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
