// SPDX-License-Identifier: MIT
// 'f': Doolittle factorization without pivoting, L (unit diagonal implied) and U packed in result.
#include <cmath>
#include <random>

#include "matrix_testing.h"

using namespace testing_support;

namespace {

// Where the operand travels and where the result goes.
enum class mode { in_a, in_b, in_place_a, in_place_b };
// Every test below loops over all four modes, so each expected packed result is checked with the
// operand in a, with it in b, and with result aliasing the operand in either slot.
const mode kModes[] = {mode::in_a, mode::in_b, mode::in_place_a, mode::in_place_b};

// Only feeds SCOPED_TRACE labels; the trailing "?" gives a return for a value outside the four
// enumerators, which the switch does not cover.
const char *name_of(mode m) {
    switch (m) {
    case mode::in_a: return "operand in a";
    case mode::in_b: return "operand in b";
    case mode::in_place_a: return "in place, operand in a";
    case mode::in_place_b: return "in place, operand in b";
    }
    return "?";
}

// Runs "f" on an n x n operand; `result` starts as canaries unless the call works in place.
int32_t factorize(mode m, const vec &operand, uint32_t n, vec &result) {
    // Starts as a canary so the check after the switch proves the call writes the exchange count
    // even though factorization never exchanges rows; that check runs for failing statuses too.
    int32_t swaps = kSwapsCanary;
    // Four canaries that the a-slot modes pass as result2; they must come back untouched, so 'f'
    // neither reads nor writes result2. The b-slot modes pass null instead.
    vec result2 = canaries(4);
    int32_t status = 0;
    switch (m) {
    case mode::in_a:
        // Fresh canaries the size of the operand, so any element the call does not write stays
        // recognisable when compared bit for bit with the expected vector.
        result = canaries(operand.size());
        status = lib::matrix('f', operand.data(), n, n, nullptr, 0, 0, result.data(), result2.data(), &swaps);
        break;
    case mode::in_b:
        result = canaries(operand.size());
        // Uppercase 'F', a null a with counts 7 and 0, and a null result2: every caller expects a
        // factorization status here, so the letter's case and a's counts must not matter once a is
        // absent.
        status = lib::matrix('F', nullptr, 7, 0, operand.data(), n, n, result.data(), nullptr, &swaps);
        break;
    case mode::in_place_a:
        // The copy is both operand and result, so the call reads and overwrites one buffer;
        // anything it leaves unwritten keeps the operand's own value, which the zero-divisor test
        // relies on.
        result = operand;
        status = lib::matrix('f', result.data(), n, n, nullptr, 0, 0, result.data(), result2.data(), &swaps);
        break;
    case mode::in_place_b:
        result = operand;
        status = lib::matrix('f', nullptr, 0, 0, result.data(), n, n, result.data(), nullptr, &swaps);
        break;
    }
    EXPECT_EQ(0, swaps);
    EXPECT_TRUE(untouched(result2));
    return status;
}

// Plain transcription of the packed Doolittle scheme, for comparison on larger operands.
vec doolittle(const vec &a, size_t n) {
    // Zero-initialised n x n buffer in packed form: the multipliers of L below the diagonal, U on
    // and above it.
    vec r(n * n);
    // Rows go top to bottom; row j reads only rows above it, already final, and its own entries to
    // the left, written earlier in the same pass.
    for (size_t j = 0; j < n; ++j) {
        for (size_t k = 0; k < j; ++k) {
            double s = 0.0;
            for (size_t i = 0; i < k; ++i) {
                // Summation runs in ascending i with the product added to the running sum; the
                // random test demands bit equality, so the library must accumulate in this same
                // order.
                s = r[j * n + i] * r[i * n + k] + s;
            }
            // L(j,k) = (A(j,k) - sum) / U(k,k). There is no zero-divisor check here; this function
            // is only compared on random operands where the call is expected to return MATRIX_OK.
            r[j * n + k] = (a[j * n + k] - s) / r[k * n + k];
        }
        // U(j,k) = A(j,k) - sum over i < j of L(j,i) U(i,k). For j = 0 the sum is empty, so row 0
        // is A minus +0.0: -0.0 stays -0.0 and a signalling NaN comes out quiet, as two tests
        // below check.
        for (size_t k = j; k < n; ++k) {
            double s = 0.0;
            for (size_t i = 0; i < j; ++i) {
                s = r[j * n + i] * r[i * n + k] + s;
            }
            r[j * n + k] = a[j * n + k] - s;
        }
    }
    return r;
}

// Operand and expected are row-major n x n; expected holds the packed result, L's multipliers
// below the diagonal and U on and above it.
struct exact_case {
    const char *what;
    uint32_t n;
    vec operand;
    vec expected;
};

TEST(Factorization, KnownFactorsInEveryOperandAndAliasingMode) {
    // The smallest subnormal is nonzero, so as a leading element it passes the zero-leading check,
    // and dividing 1 by it overflows to infinity.
    const double tiny = min_subnormal();
    // Worked example for "2x2": U's row 0 is 4, 3; L(1,0) = 6 / 4 = 1.5; U(1,1) = 3 - 1.5 * 3 =
    // -1.5. In the zero-pivot cases the last U diagonal entry comes out 0 but is never a divisor,
    // so the status stays MATRIX_OK. Tiny divisor: L(1,0) = 1 / tiny = inf, then U(1,1) = 1 - inf
    // * 1 = -inf.
    const exact_case cases[] = {
        {"1x1", 1, {7.5}, {7.5}},
        {"1x1 negative", 1, {-3.0}, {-3.0}},
        {"subnormal leading element is not zero", 1, {tiny}, {tiny}},
        {"2x2", 2, {4, 3, 6, 3}, {4, 3, 1.5, -1.5}},
        {"3x3", 3, {2, 1, 1, 4, -6, 0, -2, 7, 2}, {2, 1, 1, 2, -8, -2, -1, -1, 1}},
        {"zero last pivot is never a divisor", 2, {1, 2, 2, 4}, {1, 2, 2, 0}},
        {"zero last pivot of a 3x3", 3, {1, 2, 3, 2, 5, 7, 3, 7, 10}, {1, 2, 3, 2, 1, 1, 3, 1, 0}},
        {"row 0 is a - (+0.0), keeping -0.0", 2, {2, -0.0, 4, 1}, {2, -0.0, 2, 1}},
        {"multiplier (-0.0 - (+0.0)) / 2 keeps its sign", 2, {2, 1, -0.0, 3}, {2, 1, -0.0, 3}},
        {"tiny divisor is used unchanged and overflows", 2, {tiny, 1, 1, 1}, {tiny, 1, inf(), -inf()}},
    };
    for (const exact_case &c : cases) {
        for (mode m : kModes) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << name_of(m));
            vec result;
            EXPECT_EQ(MATRIX_OK, factorize(m, c.operand, c.n, result));
            // Bit comparison, so a differing sign of zero or NaN payload fails even where values
            // compare equal.
            EXPECT_TRUE(same_bits(c.expected, result));
        }
    }
}

TEST(Factorization, MatchesThePlainSchemeBitForBitOnRandomOperands) {
    // A fixed seed makes the operands, and so any failing case, the same on every run.
    std::mt19937_64 rng(20261211);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    for (uint32_t n : {2u, 3u, 5u, 8u, 13u, 32u}) {
        vec operand(size_t(n) * n);
        for (double &x : operand) {
            x = value(rng);
        }
        // Computed once per order and reused for all four modes, so the modes are also held to one
        // another.
        const vec expected = doolittle(operand, n);
        for (mode m : kModes) {
            SCOPED_TRACE(::testing::Message() << "order " << n << ", " << name_of(m));
            vec result;
            EXPECT_EQ(MATRIX_OK, factorize(m, operand, n, result));
            EXPECT_TRUE(same_bits(expected, result));
        }
    }
}

// The zero-divisor stop: rows before the stop complete, the stopping row up to the column before
// the zero pivot, everything after as it was (canaries, or the operand's own values in place).
struct divisor_case {
    const char *what;
    uint32_t n;
    vec operand;
    vec written;  // canary() where the call must not write
};

TEST(Factorization, ZeroDivisorStopsBeforeTheElementThatNeedsIt) {
    // One canary value marks, in each written vector, every element the call must leave alone.
    const double c = canary();
    // Trace of the first case: U's row 0 is 1, 2, 3; row 1 gives L(1,0) = 2, U(1,1) = 4 - 2 * 2 =
    // 0, U(1,2) = 5 - 2 * 3 = -1; row 2 gets L(2,0) = 1 and then stops, because L(2,1) would
    // divide by U(1,1) = 0. Row 1 is complete and row 2 keeps canaries from column 1 on.
    const divisor_case cases[] = {
        {"U(1,1) = 0 in a 3x3", 3, {1, 2, 3, 2, 4, 5, 1, 1, 1}, {1, 2, 3, 2, 0, -1, 1, c, c}},
        {"U(1,1) = -0.0 counts as zero", 3, {1, 0, 0, 0, -0.0, 0, 0, 1, 1}, {1, 0, 0, 0, -0.0, 0, 0, c, c}},
        {"U(1,1) = 0 in a 4x4 leaves the last row alone", 4,
         {1, 2, 3, 4, 2, 4, 5, 6, 1, 1, 1, 1, 7, 7, 7, 7},
         {1, 2, 3, 4, 2, 0, -1, -2, 1, c, c, c, c, c, c, c}},
        {"U(2,2) = 0 in a 4x4", 4,
         {1, 1, 1, 1, 1, 2, 2, 2, 1, 2, 2, 3, 1, 2, 3, 4},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, c, c}},
    };
    for (const divisor_case &dc : cases) {
        for (mode m : kModes) {
            SCOPED_TRACE(::testing::Message() << dc.what << ", " << name_of(m));
            // In place there is no canary buffer: positions marked with the canary keep the
            // operand's value, so the loop swaps those in. The marker is matched by its bits
            // because the canary is a NaN and never compares equal.
            const bool in_place = m == mode::in_place_a || m == mode::in_place_b;
            vec expected = dc.written;
            for (size_t k = 0; k < expected.size(); ++k) {
                if (in_place && bits(expected[k]) == kCanaryBits) {
                    expected[k] = dc.operand[k];
                }
            }
            vec result;
            EXPECT_EQ(MATRIX_ZERO_DIVISOR, factorize(m, dc.operand, dc.n, result));
            EXPECT_TRUE(same_bits(expected, result));
        }
    }
}

// Argument checks in their order: every failure leaves result and result2 as they were.
struct check_case {
    const char *what;
    bool a_given, b_given, result_given;
    uint32_t a_rows, a_cols, b_rows, b_cols;
    double first;  // element 0 of the given operand(s)
    int32_t status;
};

TEST(Factorization, ArgumentChecksFireInOrderAndWriteNothing) {
    // The statuses fix the order of checks: a missing operand or result, both operands at once, or
    // zero counts give MATRIX_BAD_ARGUMENT; then a leading element of zero, of either sign, gives
    // MATRIX_ZERO_LEADING, ahead of a non-square shape giving MATRIX_SHAPE_MISMATCH. With a null,
    // only b's counts are looked at.
    const check_case cases[] = {
        {"no operand", false, false, true, 2, 2, 2, 2, 1.0, MATRIX_BAD_ARGUMENT},
        {"no operand and no result", false, false, false, 2, 3, 0, 0, 0.0, MATRIX_BAD_ARGUMENT},
        {"null result", true, false, false, 2, 2, 0, 0, 1.0, MATRIX_BAD_ARGUMENT},
        {"null result before zero leading", true, false, false, 2, 2, 0, 0, 0.0, MATRIX_BAD_ARGUMENT},
        {"null result before shape", false, true, false, 0, 0, 2, 3, 1.0, MATRIX_BAD_ARGUMENT},
        {"both operands, both valid", true, true, true, 2, 2, 2, 2, 1.0, MATRIX_BAD_ARGUMENT},
        {"both operands before zero leading", true, true, true, 2, 2, 2, 2, 0.0, MATRIX_BAD_ARGUMENT},
        {"a with no rows", true, false, true, 0, 2, 2, 2, 0.0, MATRIX_BAD_ARGUMENT},
        {"a with no columns", true, false, true, 2, 0, 2, 2, 1.0, MATRIX_BAD_ARGUMENT},
        {"b with no rows", false, true, true, 2, 2, 0, 2, 1.0, MATRIX_BAD_ARGUMENT},
        {"b with no columns", false, true, true, 2, 2, 2, 0, 0.0, MATRIX_BAD_ARGUMENT},
        {"zero leading in a", true, false, true, 2, 2, 0, 0, 0.0, MATRIX_ZERO_LEADING},
        {"negative zero leading in b", false, true, true, 0, 0, 2, 2, -0.0, MATRIX_ZERO_LEADING},
        {"zero leading before shape", true, false, true, 2, 3, 0, 0, 0.0, MATRIX_ZERO_LEADING},
        {"zero leading of a 1x1", false, true, true, 9, 9, 1, 1, 0.0, MATRIX_ZERO_LEADING},
        {"2x3 in a", true, false, true, 2, 3, 0, 0, 1.0, MATRIX_SHAPE_MISMATCH},
        {"3x2 in b", false, true, true, 0, 0, 3, 2, 1.0, MATRIX_SHAPE_MISMATCH},
        {"square counts of the absent operand are not looked at", false, true, true, 2, 2, 2, 3, 5.0,
         MATRIX_SHAPE_MISMATCH},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Nine elements cover every shape in the table; element 0 of both operands comes from the
        // case, so the zero-leading check sees it whichever slot is given.
        vec a(9, 2.0), b(9, 2.0);
        a[0] = c.first;
        b[0] = c.first;
        vec result = canaries(9), result2 = canaries(9);
        int32_t swaps = kSwapsCanary;
        EXPECT_EQ(c.status, lib::matrix('f', c.a_given ? a.data() : nullptr, c.a_rows, c.a_cols,
                                        c.b_given ? b.data() : nullptr, c.b_rows, c.b_cols,
                                        c.result_given ? result.data() : nullptr, result2.data(), &swaps));
        // Even a refused call must set the counter to 0.
        EXPECT_EQ(0, swaps);
        EXPECT_TRUE(untouched(result));
        EXPECT_TRUE(untouched(result2));
    }
}

TEST(Factorization, NoRowExchangesEvenWhenTheOperandIsRegular) {
    // A permutation matrix, regular, yet its leading element is 0: with no row exchanges the call
    // refuses with MATRIX_ZERO_LEADING and writes nothing, leaving canaries or, in place, the
    // operand as it was.
    const vec operand = {0, 1, 1, 0};
    for (mode m : kModes) {
        SCOPED_TRACE(name_of(m));
        vec result;
        EXPECT_EQ(MATRIX_ZERO_LEADING, factorize(m, operand, 2, result));
        const bool in_place = m == mode::in_place_a || m == mode::in_place_b;
        EXPECT_TRUE(same_bits(in_place ? operand : canaries(4), result));
    }
}

TEST(Factorization, NanPropagatesWithoutBeingReported) {
    // Trace: U's row 0 is 2, NaN; L(1,0) = 4 / 2 = 2; U(1,1) = 1 - 2 * NaN = NaN. The status stays
    // MATRIX_OK, so the NaN is not reported.
    const vec operand = {2, qnan(), 4, 1};
    vec result;
    EXPECT_EQ(MATRIX_OK, factorize(mode::in_a, operand, 2, result));
    EXPECT_TRUE(same_values({2, qnan(), 2, qnan()}, result));
}

// Row 0 of U is computed (each element minus +0.0), not copied: a signalling NaN comes out quiet.
TEST(Factorization, FirstRowIsArithmeticNotACopy) {
    // The canary sits at (0,1), so U(0,1) is computed as canary - (+0.0).
    const vec operand = {1, canary(), 2, 1};
    vec result;
    EXPECT_EQ(MATRIX_OK, factorize(mode::in_a, operand, 2, result));
    EXPECT_TRUE(std::isnan(result[1]));
    // Tests the most significant fraction bit, which in IEEE 754 binary64 marks a NaN as quiet;
    // describe() adds the value to the failure message.
    EXPECT_NE(0u, bits(result[1]) & 0x0008000000000000ULL) << describe(result[1]);
}

}  // namespace
