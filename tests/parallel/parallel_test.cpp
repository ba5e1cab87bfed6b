// SPDX-License-Identifier: MIT
// The companion library against the library itself: matrix_parallel at any thread count returns
// what matrix returns, bit for bit, in every output, status and untouched byte; under every
// floating-point state of the caller, with the exception flags that one thread would raise; and
// for several callers at once. The companion's test build over the library's (seams.cpp): calls of
// test size split as the large ones do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dorvane.h"
#include "dorvane_parallel.h"
#include "float_modes.h"
#include "matrix_testing.h"
#include "threads.h"

using testing_support::vec;

namespace {

// The thread counts of every comparison: the caller alone, a few, more than this machine has
// cores, and the process's processors (0 and below).
const int32_t kThreadCounts[] = {1, 2, 3, 4, 7, 16, 0, -1};

// One call's operands; the outputs start as canaries, a few entries past their ends included.
// `zero_columns`: columns of a set to zero (steps of an elimination without a pivot).
struct call {
    char op;
    uint32_t a_rows, a_cols, b_rows, b_cols;
    size_t result_size, result2_size;
    enum class over { none, a, b } result_over;
    bool zero_columns = false;
};

// What a call left: its status, its exchange count and every output byte (and the operands, which
// an in-place call writes).
struct outcome {
    int32_t status;
    int32_t swaps;
    vec a, b, result, result2;
};

// Entries drawn so that the products and sums meet every kind of value now and then.
vec operand(std::mt19937_64 &rng, size_t count) {
    vec v = testing_support::uniform_values(rng, count, 4.0);
    for (size_t i = 1; i < count; i += 97) {
        switch (rng() % 5) {
        case 0: v[i] = -0.0; break;
        case 1: v[i] = testing_support::min_subnormal() * 3; break;
        case 2: v[i] = 0x1p-1030; break;
        default: break;
        }
    }
    return v;
}

// The operands of a call: random, with the zero columns it asks for.
vec a_of(const call &c, std::mt19937_64 &rng) {
    vec a = operand(rng, size_t{c.a_rows} * c.a_cols);
    if (c.zero_columns) {
        for (const size_t j : {size_t{3}, size_t{4}, size_t{70}, size_t{c.a_cols} / 2}) {
            for (size_t i = 0; i < c.a_rows && j < c.a_cols; ++i) {
                a[i * c.a_cols + j] = 0.0;
            }
        }
    }
    return a;
}

template <class entry>
outcome run(const call &c, const vec &a0, const vec &b0, entry &&matrix_like) {
    outcome out{-1, -7, a0, b0, testing_support::canaries(c.result_size + 3),
                testing_support::canaries(c.result2_size + 3)};
    double *result = c.result_over == call::over::a ? out.a.data()
                     : c.result_over == call::over::b ? out.b.data()
                                                      : out.result.data();
    out.status = matrix_like(c.op, out.a.empty() ? nullptr : out.a.data(), c.a_rows, c.a_cols,
                             out.b.empty() ? nullptr : out.b.data(), c.b_rows, c.b_cols, result,
                             c.result2_size != 0 ? out.result2.data() : nullptr, &out.swaps);
    return out;
}

::testing::AssertionResult same_outcome(const outcome &expected, const outcome &got) {
    if (expected.status != got.status || expected.swaps != got.swaps) {
        return ::testing::AssertionFailure() << "status " << got.status << " (expected " << expected.status
                                             << "), swaps " << got.swaps << " (expected " << expected.swaps << ")";
    }
    for (const auto &pair : {std::make_pair(&expected.a, &got.a), std::make_pair(&expected.b, &got.b),
                             std::make_pair(&expected.result, &got.result),
                             std::make_pair(&expected.result2, &got.result2)}) {
        const ::testing::AssertionResult same = testing_support::same_bits(*pair.first, *pair.second);
        if (!same) {
            return same;
        }
    }
    return ::testing::AssertionSuccess();
}

int32_t serial(int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b, uint32_t br, uint32_t bc,
               double *r, double *r2, int32_t *s) {
    return matrix(op, a, ar, ac, b, br, bc, r, r2, s);
}

struct on_threads {
    int32_t threads;
    int32_t operator()(int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b, uint32_t br,
                       uint32_t bc, double *r, double *r2, int32_t *s) const {
        return matrix_parallel(threads, op, a, ar, ac, b, br, bc, r, r2, s);
    }
};

// Every operation, in shapes that split into many parts and into none, and results over operands.
std::vector<call> calls() {
    using o = call::over;
    return {
        {'*', 200, 150, 150, 180, 200 * 180, 0, o::none},  // 16 row parts
        {'*', 120, 120, 120, 120, 0, 0, o::a},             // in place: the parts write scratch
        {'*', 101, 37, 37, 45, 101 * 45, 0, o::none},      // two parts, uneven
        {'*', 40, 40, 40, 40, 1600, 0, o::none},           // too small to split
        {'*', 4, 4, 4, 4, 16, 0, o::none},
        {'*', 9, 300, 300, 300, 9 * 300, 0, o::none},      // too few rows to split
        {'+', 300, 300, 300, 300, 300 * 300, 0, o::none},
        {'-', 301, 300, 301, 300, 0, 0, o::b},
        {'+', 3, 5, 3, 5, 15, 0, o::none},
        {'.', 1, 1, 300, 290, 300 * 290, 0, o::none},
        {'.', 290, 300, 1, 1, 0, 0, o::a},
        {'x', 300, 300, 0, 0, 300 * 300, 0, o::none},
        {'v', 150, 150, 150, 40, 150 * 150, 150 * 40, o::none},
        {'t', 260, 260, 260, 30, 260 * 260, 260 * 30, o::none},     // the updates split by columns
        {'t', 200, 200, 200, 0, 200 * 200, 0, o::none, true},       // runs of steps between zero pivots
        {'t', 150, 150, 150, 150, 150 * 150, 150 * 150, o::none, true},
        {'d', 300, 300, 0, 0, 1, 0, o::none},
        {'i', 200, 200, 0, 0, 200 * 200, 0, o::none},             // the companion's spans split
        {'i', 300, 300, 0, 0, 300 * 300, 0, o::none},             // the back substitution's columns split
        {'i', 140, 140, 0, 0, 140 * 140, 0, o::none, true},       // singular: the partial elimination
        {'f', 210, 210, 0, 0, 210 * 210, 0, o::none},
        {'h', 120, 90, 0, 0, 120 * 120, 120 * 90, o::none},
    };
}

std::string describe(const call &c, int32_t threads) {
    return std::string("'") + c.op + "' " + std::to_string(c.a_rows) + "x" + std::to_string(c.a_cols) + " by " +
           std::to_string(c.b_rows) + "x" + std::to_string(c.b_cols) + ", " + std::to_string(threads) + " threads";
}

TEST(Parallel, EveryOperationGivesTheSameBitsAtEveryThreadCount) {
    std::mt19937_64 rng(38);
    for (const call &c : calls()) {
        const vec a = a_of(c, rng);
        const vec b = operand(rng, size_t{c.b_rows} * c.b_cols);
        const outcome expected = run(c, a, b, serial);
        ASSERT_EQ(c.op == 'i' && c.zero_columns ? MATRIX_ZERO_DIVISOR : MATRIX_OK, expected.status) << describe(c, 1);
        for (const int32_t threads : kThreadCounts) {
            EXPECT_TRUE(same_outcome(expected, run(c, a, b, on_threads{threads}))) << describe(c, threads);
        }
    }
}

// The orders from which the eliminations take their deep panels and pack the pivot rows where the
// first thread's stack has room (this test runs on it): each tile's update split by columns,
// packed blocks and the companion's spans among them.
TEST(Parallel, EliminationsOfTheDeepPanelsGiveTheSameBits) {
    using o = call::over;
    const call deep[] = {{'t', 1100, 1100, 1100, 40, 1100 * 1100, 1100 * 40, o::none},
                         {'d', 1100, 1100, 0, 0, 1, 0, o::none, true},
                         {'i', 1030, 1030, 0, 0, 1030 * 1030, 0, o::none}};
    std::mt19937_64 rng(42);
    for (const call &c : deep) {
        const vec a = a_of(c, rng);
        const vec b = operand(rng, size_t{c.b_rows} * c.b_cols);
        const outcome expected = run(c, a, b, serial);
        for (const int32_t threads : {2, 3}) {
            EXPECT_TRUE(same_outcome(expected, run(c, a, b, on_threads{threads}))) << describe(c, threads);
        }
    }
}

// Refused calls: the same status, and the same (untouched) buffers, before any thread starts.
TEST(Parallel, RefusedCallsLeaveWhatMatrixLeaves) {
    using o = call::over;
    const call refused[] = {
        {'*', 300, 200, 201, 300, 300 * 300, 0, o::none},   // shape mismatch
        {'*', 300, 0, 0, 300, 300 * 300, 0, o::none},      // a count of 0
        {'+', 300, 300, 300, 301, 300 * 300, 0, o::none},
        {'.', 2, 1, 300, 300, 300 * 300, 0, o::none},
        {'q', 300, 300, 300, 300, 300 * 300, 0, o::none},  // no such operation
        {'f', 100, 100, 0, 0, 100 * 100, 0, o::none},      // zero leading: a(0, 0) is set to 0 below
    };
    std::mt19937_64 rng(39);
    for (const call &c : refused) {
        vec a = operand(rng, size_t{c.a_rows} * c.a_cols);
        const vec b = operand(rng, size_t{c.b_rows} * c.b_cols);
        if (c.op == 'f') {
            a[0] = 0.0;
        }
        const outcome expected = run(c, a, b, serial);
        EXPECT_NE(MATRIX_OK, expected.status) << describe(c, 1);
        for (const int32_t threads : {2, 16}) {
            EXPECT_TRUE(same_outcome(expected, run(c, a, b, on_threads{threads}))) << describe(c, threads);
        }
    }
}

// Under each floating-point state of the caller, each thread computes in that state.
TEST(Parallel, EveryThreadRunsInTheCallersFloatingPointState) {
    using o = call::over;
    const call split[] = {{'*', 96, 80, 80, 90, 96 * 90, 0, o::none},
                          {'+', 200, 200, 200, 200, 200 * 200, 0, o::none},
                          {'.', 200, 200, 1, 1, 200 * 200, 0, o::none},
                          {'t', 150, 150, 150, 20, 150 * 150, 150 * 20, o::none},
                          {'d', 130, 130, 0, 0, 1, 0, o::none},
                          {'i', 110, 110, 0, 0, 110 * 110, 0, o::none}};
    std::mt19937_64 rng(40);
    for (const testing_support::float_mode &mode : testing_support::float_modes()) {
        if (!testing_support::honoured(mode)) {
            std::printf("SKIPPED %s: this CPU does not honour the mode\n", mode.name);
            continue;
        }
        for (const call &c : split) {
            vec a = operand(rng, size_t{c.a_rows} * c.a_cols);
            vec b = operand(rng, size_t{c.b_rows} * c.b_cols);
            // Products and sums near the subnormal range, where flushing and rounding show.
            for (size_t i = 0; i < a.size(); i += 3) a[i] *= 0x1p-520;
            for (size_t i = 0; i < b.size(); i += 5) b[i] *= 0x1p-505;
            const testing_support::in_mode in(mode);
            const outcome expected = run(c, a, b, serial);
            EXPECT_TRUE(same_outcome(expected, run(c, a, b, on_threads{4}))) << describe(c, 4) << ", " << mode.name;
        }
    }
}

// The calling thread's sticky exception flags: clearing them, and which are raised.
#if defined(__x86_64__) || defined(__i386__)
constexpr uint32_t kInvalid = 0x01, kOverflow = 0x08, kInexact = 0x20;  // MXCSR
void clear_flags() { _mm_setcsr(_mm_getcsr() & ~0x3fu); }
uint32_t raised_flags() { return _mm_getcsr() & 0x3fu; }
#elif defined(__aarch64__)
constexpr uint32_t kInvalid = 0x01, kOverflow = 0x04, kInexact = 0x10;  // FPSR
uint64_t fpsr() {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(value));
    return value;
}
void clear_flags() {
    const uint64_t value = fpsr() & ~uint64_t{0x9f};
    __asm__ __volatile__("msr fpsr, %0" : : "r"(value));
}
uint32_t raised_flags() { return static_cast<uint32_t>(fpsr() & 0x9f); }
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
// The flags that a part raises on its thread are raised in the caller's state, as one thread
// raises them: an overflow in one part of the rows, an inexact result everywhere.
TEST(Parallel, ExceptionFlagsReachTheCaller) {
    const uint32_t n = 256;
    vec a(size_t{n} * n, 1.0), b(size_t{n} * n, 0.5), out(size_t{n} * n);
    a[(n - 1) * n] = 0x1p1023;  // the last row's part overflows
    b[0] = 4.0;
    a[5] = 1.0 / 3.0;
    for (const int32_t threads : {1, 4}) {
        clear_flags();
        ASSERT_EQ(MATRIX_OK, matrix_parallel(threads, '*', a.data(), n, n, b.data(), n, n, out.data(), nullptr, nullptr));
        const uint32_t raised = raised_flags();
        EXPECT_TRUE(raised & kOverflow) << threads << " threads";
        EXPECT_TRUE(raised & kInexact) << threads << " threads";
    }
    // And none that no part raised: exact products of small integers.
    vec small(size_t{n} * n, 2.0);
    clear_flags();
    ASSERT_EQ(MATRIX_OK, matrix_parallel(4, '*', small.data(), n, n, small.data(), n, n, out.data(), nullptr, nullptr));
    EXPECT_EQ(0u, raised_flags() & (kOverflow | kInexact | kInvalid));
}
#endif

// Several callers at once, each on several threads: every one gets its own result.
TEST(Parallel, SeveralCallersAtOnce) {
    constexpr int kCallers = 4;
    const uint32_t n = 180;
    std::vector<vec> a(kCallers), b(kCallers), expected(kCallers), got(kCallers, vec(size_t{n} * n));
    std::mt19937_64 rng(41);
    for (int t = 0; t < kCallers; ++t) {
        a[t] = operand(rng, size_t{n} * n);
        b[t] = operand(rng, size_t{n} * n);
        expected[t] = vec(size_t{n} * n);
        ASSERT_EQ(MATRIX_OK, matrix('*', a[t].data(), n, n, b[t].data(), n, n, expected[t].data(), nullptr, nullptr));
    }
    std::vector<int32_t> statuses(kCallers * 3, -1);
    ASSERT_TRUE(testing_support::run_threads_together(kCallers, [&](unsigned t) {
        for (int round = 0; round < 3; ++round) {
            statuses[t * 3 + round] =
                matrix_parallel(3, '*', a[t].data(), n, n, b[t].data(), n, n, got[t].data(), nullptr, nullptr);
        }
    }));
    for (int t = 0; t < kCallers; ++t) {
        EXPECT_EQ(MATRIX_OK, statuses[t * 3]);
        EXPECT_EQ(MATRIX_OK, statuses[t * 3 + 2]);
        EXPECT_TRUE(testing_support::same_bits(expected[t], got[t])) << "caller " << t;
    }
}

}  // namespace
