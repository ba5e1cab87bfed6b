// SPDX-License-Identifier: MIT
// Row pivoting ("v"): the argument checks it shares with "t", the pivot search, the companion,
// aliasing and the exchange counter.
#include "argument_checks.h"

using namespace testing_support;

namespace {

// ---------------------------------------------------------------------------------------------
// Argument checks of "v" and "t": the first fault found decides the status, nothing is written.

const check_case kRowCheckCases[] = {
    {"a null", false, false, true, true, 2, 2, 0, 0, MATRIX_BAD_ARGUMENT},
    {"a null, b given in its place", false, true, true, true, 2, 2, 2, 2, MATRIX_BAD_ARGUMENT},
    {"result null", true, false, false, true, 2, 2, 0, 0, MATRIX_BAD_ARGUMENT},
    {"result null, b and result2 given", true, true, false, true, 2, 2, 2, 2, MATRIX_BAD_ARGUMENT},
    {"b given, result2 null", true, true, true, false, 2, 2, 2, 2, MATRIX_BAD_ARGUMENT},
    {"a not square", true, false, true, true, 2, 3, 0, 0, MATRIX_SHAPE_MISMATCH},
    {"companion rows differ", true, true, true, true, 2, 2, 3, 1, MATRIX_SHAPE_MISMATCH},
    {"companion rows differ, n = 0", true, true, true, true, 0, 0, 1, 1, MATRIX_SHAPE_MISMATCH},
    {"a null and not square", false, false, true, true, 2, 3, 0, 0, MATRIX_BAD_ARGUMENT},
    {"result null and a not square", true, false, false, true, 3, 2, 0, 0, MATRIX_BAD_ARGUMENT},
    {"result2 null and companion rows differ", true, true, true, false, 2, 2, 3, 2, MATRIX_BAD_ARGUMENT},
    {"result2 null and a not square", true, true, true, false, 2, 3, 2, 2, MATRIX_BAD_ARGUMENT},
};

// Parameterised by the code letter so one table of refusals checks 'v' and 't' in both cases.
class RowOperationChecks : public ::testing::TestWithParam<char> {};

// Per kRowCheckCases: a is required and b cannot stand in for it, result is required, and result2
// is required once b is given; these null checks win over shape faults. Then a must be square and
// b, when given, must have n rows, even for n = 0.
TEST_P(RowOperationChecks, FirstFaultDecidesAndNothingIsWritten) { expect_rejected(GetParam(), kRowCheckCases); }

// Both letters in lower and upper case must share the same argument checks.
INSTANTIATE_TEST_SUITE_P(VandT, RowOperationChecks, ::testing::Values('v', 'V', 't', 'T'));

// ---------------------------------------------------------------------------------------------
// The pivot search: strict ordered comparison of magnitudes, first of the largest wins.

const double kNanA = nan_with_payload(0x1234);      // a quiet NaN with its own payload
const double kSignalling = from_bits(0x7ff0000000000bad);  // moved only, never computed with

// swaps is the number of row exchanges the call must report.
struct reorder_case {
    const char *name;
    uint32_t n;
    vec a;
    vec expected;
    int32_t swaps;
};

// Trace of the greedy case: in column 0 the magnitudes are 1, 2, 2 and the first 2, row 1, wins,
// so rows 0 and 1 exchange; in column 1 the candidates are 5 and 7, so rows 1 and 2 exchange, two
// exchanges in all. A candidate wins only with a strictly larger magnitude, so equal magnitudes
// and NaNs never win and a NaN on the diagonal is never beaten.
const reorder_case kReorderCases[] = {
    {"larger entry below", 2, {1, 2, 3, 4}, {3, 4, 1, 2}, 1},
    {"greedy over columns, rows carried whole",
     3,
     {1, 5, 0, -2, 0, 1, 2, 7, 3},
     {-2, 0, 1, 2, 7, 3, 1, 5, 0},
     2},
    {"equal magnitude below does not displace the diagonal", 2, {-2, 1, 2, 9}, {-2, 1, 2, 9}, 0},
    {"first of equal magnitudes below wins", 3, {1, 0, 0, -3, 1, 0, 3, 0, 1}, {-3, 1, 0, 1, 0, 0, 3, 0, 1}, 1},
    {"NaN on the diagonal is never exchanged",
     3,
     {kNanA, 1, 2, 5, 6, 7, -inf(), 8, 9},
     {kNanA, 1, 2, -inf(), 8, 9, 5, 6, 7},
     1},
    {"NaN below is skipped", 3, {1, 0, 0, kNanA, 1, 0, 2, 0, 1}, {2, 0, 1, kNanA, 1, 0, 1, 0, 0}, 1},
    {"NaN below never moves up by its own column", 2, {1, 7, kNanA, 8}, {1, 7, kNanA, 8}, 0},
    {"+0.0 on the diagonal, -0.0 and NaN below", 3,
     {0.0, 1, 2, -0.0, 3, 4, kNanA, 5, 6},
     {0.0, 1, 2, kNanA, 5, 6, -0.0, 3, 4},
     1},
    {"-0.0 on the diagonal, +0.0 below", 2, {-0.0, 1, 0.0, 2}, {-0.0, 1, 0.0, 2}, 0},
    {"a subnormal beats zero", 2, {-0.0, 1, -min_subnormal(), 2}, {-min_subnormal(), 2, -0.0, 1}, 1},
    {"an infinity beats the largest finite value", 2,
     {std::numeric_limits<double>::max(), 1, -inf(), 2},
     {-inf(), 2, std::numeric_limits<double>::max(), 1},
     1},
    {"equal infinities stay", 2, {inf(), 1, -inf(), 2}, {inf(), 1, -inf(), 2}, 0},
    {"values move bit for bit", 2,
     {1, kSignalling, 2, -0.0},
     {2, -0.0, 1, kSignalling},
     1},
    {"n = 1 keeps even a NaN", 1, {kSignalling}, {kSignalling}, 0},
};

TEST(Pivoting, ReordersRowsByTheSearchRule) {
    for (const reorder_case &c : kReorderCases) {
        SCOPED_TRACE(c.name);
        vec a = c.a, result = canaries(c.a.size()), result2 = canaries(4);
        int32_t swaps = kSwapsCanary;
        // No b is given, so result2 must keep its canaries.
        EXPECT_EQ(MATRIX_OK, lib::matrix('v', a.data(), c.n, c.n, nullptr, 0, 0, result.data(), result2.data(), &swaps));
        EXPECT_TRUE(same_bits(c.expected, result));
        EXPECT_EQ(c.swaps, swaps);
        // The operand itself is never modified when result is a separate buffer.
        EXPECT_TRUE(same_bits(c.a, a));
        EXPECT_TRUE(untouched(result2)) << "result2 without b is neither read nor written";
    }
}

// Column 0 needs one exchange; in columns 1 and 2 the diagonal entry already has the largest
// magnitude, so the count is 1.
TEST(Pivoting, CountsTheExchangesOfThisCall) {
    const vec a = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 9, 8, 7, 6};
    vec result = canaries(16);
    int32_t swaps = kSwapsCanary;
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 4, 4, nullptr, 0, 0, result.data(), nullptr, &swaps));
    // Step 0 exchanges rows 0 and 3: [9 8 7 6], [0 2 0 0], [0 0 3 0], [1 0 0 0]. Column 1: 2 beats 0, no move.
    // Column 2: 3 beats 0, no move.
    EXPECT_TRUE(same_bits({9, 8, 7, 6, 0, 2, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0}, result));
    EXPECT_EQ(1, swaps);

    const vec b = {1, 9, 9, 9, 2, 1, 9, 9, 3, 2, 1, 9, 4, 3, 2, 1};
    // The counter still holds 1 from the first call and must read 3 afterwards, so each call
    // overwrites it instead of adding to it; the uppercase letter behaves the same.
    ASSERT_EQ(MATRIX_OK, lib::matrix('V', b.data(), 4, 4, nullptr, 0, 0, result.data(), nullptr, &swaps));
    // Column 0: row 3 -> [4 3 2 1], [2 1 9 9], [3 2 1 9], [1 9 9 9]; column 1: 9 at row 3 ->
    // [4 3 2 1], [1 9 9 9], [3 2 1 9], [2 1 9 9]; column 2: 9 at row 3 -> rows 2 and 3 exchange.
    EXPECT_TRUE(same_bits({4, 3, 2, 1, 1, 9, 9, 9, 2, 1, 9, 9, 3, 2, 1, 9}, result));
    EXPECT_EQ(3, swaps);
}

// ---------------------------------------------------------------------------------------------
// Companion, aliasing, counter and n = 0.

TEST(Pivoting, CompanionRowsFollowTheExchanges) {
    // Same operand as the greedy reorder case, so rows end in the order 1, 2, 0 of the original.
    const vec a = {1, 5, 0, -2, 0, 1, 2, 7, 3};
    const vec b = {10, 11, -0.0, 20, 21, kSignalling, 30, 31, 32};  // 3 x 3 read as 3 rows
    const vec b_wide = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};      // 3 x 4
    vec result = canaries(9), result2 = canaries(12);
    int32_t swaps = kSwapsCanary;
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 3, 3, b.data(), 3, 3, result.data(), result2.data(), &swaps));
    EXPECT_TRUE(same_bits({-2, 0, 1, 2, 7, 3, 1, 5, 0}, result));
    // result2 has room for 12 elements but b is 3 x 3, so only the first nine are written; the
    // signalling NaN and -0.0 move with their rows bit for bit.
    EXPECT_TRUE(same_bits({20, 21, kSignalling, 30, 31, 32, 10, 11, -0.0, canary(), canary(), canary()}, result2));
    EXPECT_EQ(2, swaps);

    result2 = canaries(12);
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 3, 3, b_wide.data(), 3, 4, result.data(), result2.data(), &swaps));
    // Each four-element row of b follows its operand row.
    EXPECT_TRUE(same_bits({5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4}, result2));

    vec one_column = canaries(3);
    // Only the first three elements of b_wide are read, as a 3 x 1 column: 1, 2, 3 becomes 2, 3,
    // 1.
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 3, 3, b_wide.data(), 3, 1, result.data(), one_column.data(), &swaps));
    EXPECT_TRUE(same_bits({2, 3, 1}, one_column)) << "b read as 3 x 1";
}

// A companion with n rows and zero columns passes the shape check; the operand is still reordered
// and counted while b and result2 stay as they were.
TEST(Pivoting, CompanionWithoutColumnsIsAcceptedAndUntouched) {
    const vec a = {1, 2, 3, 4};
    vec b = canaries(4), result = canaries(4), result2 = canaries(4);
    int32_t swaps = kSwapsCanary;
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 2, 2, b.data(), 2, 0, result.data(), result2.data(), &swaps));
    EXPECT_TRUE(same_bits({3, 4, 1, 2}, result));
    EXPECT_TRUE(untouched(result2));
    EXPECT_TRUE(untouched(b));
    EXPECT_EQ(1, swaps);
}

TEST(Pivoting, InPlaceOnOperandAndCompanion) {
    vec a = {1, 5, 0, -2, 0, 1, 2, 7, 3};
    vec b = {1, 2, 3, 4, 5, 6};  // 3 x 2
    int32_t swaps = kSwapsCanary;
    // Both outputs alias their inputs; rows are exchanged within each buffer with the same outcome
    // as copying.
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 3, 3, b.data(), 3, 2, a.data(), b.data(), &swaps));
    EXPECT_TRUE(same_bits({-2, 0, 1, 2, 7, 3, 1, 5, 0}, a));
    EXPECT_TRUE(same_bits({3, 4, 5, 6, 1, 2}, b));
    EXPECT_EQ(2, swaps);

    // Only the operand in place, the companion copied.
    vec c = {1, 2, 3, 4}, d = {7, 8}, d_out = canaries(2);
    // Only c aliases its output; the companion is copied into d_out, d itself stays unchanged, and
    // no counter is given.
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', c.data(), 2, 2, d.data(), 2, 1, c.data(), d_out.data(), nullptr));
    EXPECT_TRUE(same_bits({3, 4, 1, 2}, c));
    EXPECT_TRUE(same_bits({8, 7}, d_out));
    EXPECT_TRUE(same_bits({7, 8}, d));
}

TEST(Pivoting, WithoutCounterRowsAreStillReordered) {
    const vec a = {1, 2, 3, 4};
    vec result = canaries(4);
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 2, 2, nullptr, 0, 0, result.data(), nullptr, nullptr));
    EXPECT_TRUE(same_bits({3, 4, 1, 2}, result));
}

TEST(Pivoting, OrderZeroReadsAndWritesNothing) {
    vec a = canaries(1), b = canaries(1), result = canaries(1), result2 = canaries(1);
    int32_t swaps = kSwapsCanary;
    // n = 0 with a companion of 0 rows and 5 columns is valid; nothing is read or written, yet the
    // counter is set to 0.
    EXPECT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 0, 0, b.data(), 0, 5, result.data(), result2.data(), &swaps));
    EXPECT_EQ(0, swaps);
    EXPECT_TRUE(untouched(result));
    EXPECT_TRUE(untouched(result2));
    swaps = kSwapsCanary;
    // With b null its counts 7 x 7 are not checked.
    EXPECT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 0, 0, nullptr, 7, 7, result.data(), nullptr, &swaps));
    EXPECT_EQ(0, swaps);
    EXPECT_TRUE(untouched(result));
}

// With one row there is nothing to compare, so the NaN operand and the companion's -0.0,
// signalling NaN and infinity are copied bit for bit.
TEST(Pivoting, OrderOneCopiesBitForBit) {
    const vec a = {kNanA}, b = {-0.0, kSignalling, inf()};
    vec result = canaries(1), result2 = canaries(3);
    int32_t swaps = kSwapsCanary;
    ASSERT_EQ(MATRIX_OK, lib::matrix('v', a.data(), 1, 1, b.data(), 1, 3, result.data(), result2.data(), &swaps));
    EXPECT_TRUE(same_bits(a, result));
    EXPECT_TRUE(same_bits(b, result2));
    EXPECT_EQ(0, swaps);
}

}  // namespace
