// SPDX-License-Identifier: MIT
// Determinant ("d"): operand selection and checks, the signed diagonal product, aliasing.
#include "argument_checks.h"

using namespace testing_support;

namespace {

// Each row goes through expect_rejected. Where two faults meet, a bad argument (a missing pointer,
// a zero count, both operands or neither) outranks a non-square shape. So "result null and a not
// square" reports MATRIX_BAD_ARGUMENT, while a 2 x 3 a alone reports MATRIX_SHAPE_MISMATCH.
const check_case kCheckCases[] = {
    {"no operand", false, false, true, true, 2, 2, 2, 2, MATRIX_BAD_ARGUMENT},
    {"result null", true, false, false, true, 2, 2, 0, 0, MATRIX_BAD_ARGUMENT},
    {"both operands, both valid", true, true, true, true, 2, 2, 2, 2, MATRIX_BAD_ARGUMENT},
    {"a with no rows", true, false, true, true, 0, 3, 0, 0, MATRIX_BAD_ARGUMENT},
    {"a with no columns", true, false, true, true, 3, 0, 0, 0, MATRIX_BAD_ARGUMENT},
    {"a of order 0", true, false, true, true, 0, 0, 0, 0, MATRIX_BAD_ARGUMENT},
    {"b with no columns", false, true, true, true, 0, 0, 2, 0, MATRIX_BAD_ARGUMENT},
    {"a not square", true, false, true, true, 2, 3, 0, 0, MATRIX_SHAPE_MISMATCH},
    {"b not square", false, true, true, true, 2, 2, 3, 2, MATRIX_SHAPE_MISMATCH},
    {"result null and a not square", true, false, false, true, 2, 3, 0, 0, MATRIX_BAD_ARGUMENT},
    {"both operands, not square", true, true, true, true, 2, 3, 3, 2, MATRIX_BAD_ARGUMENT},
};

TEST(Determinant, FirstFaultDecidesAndNothingIsWritten) { expect_rejected('d', kCheckCases); }

// n is the order: a holds n * n entries, and expected gives the exact bits of the one value the
// call writes.
struct value_case {
    const char *name;
    uint32_t n;
    vec a;
    double expected;
};

// A row exchange negates the running product before the diagonal is multiplied in. So {0, 1, 1, 0}
// gives -1.0, and {4, 7, 2, 6}, where 4 already outweighs 2, gives 4 * (6 - 0.5 * 7) = 10.0. The 1
// x 1 cases return the entry's own bits, -0.0 and NaN payload included.
const value_case kValueCases[] = {
    {"1 x 1 -0.0", 1, {-0.0}, -0.0},
    {"1 x 1 -infinity", 1, {-inf()}, -inf()},
    {"1 x 1 NaN keeps its bits", 1, {nan_with_payload(0xbeef)}, nan_with_payload(0xbeef)},
    {"1 x 1 subnormal", 1, {min_subnormal()}, min_subnormal()},
    {"one exchange", 2, {0, 1, 1, 0}, -1.0},
    // U = [[4, 3], [0, -0.5]]; seed -4.0, then -4.0 * -0.5.
    {"seed negated once", 2, {2, 1, 4, 3}, 2.0},
    {"no exchange", 2, {4, 7, 2, 6}, 10.0},
    // U = [[2, 4], [0, 0]]: seed -2.0, times +0.0.
    {"exactly singular gives -0.0", 2, {1, 2, 2, 4}, -0.0},
    {"singular in exact arithmetic only", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3 * 0x1p-52},
    {"3 x 3 with one exchange", 3, {1, 2, 3, 2, 5, 1, 4, 1, 2}, -45.0},
    // The running product goes left to right: 1e300 * 1e300 overflows before 1e-300 comes in.
    {"product taken in diagonal order", 3, {1e300, 0, 0, 0, 1e300, 0, 0, 0, 1e-300}, inf()},
    {"product underflows in diagonal order", 3, {1e-300, 0, 0, 0, 1e-300, 0, 0, 0, 1e300}, 0.0},
    // Column 0 is all zero (no exchange, step skipped), column 1 exchanges rows 1 and 2: the
    // seed +0.0 is negated to -0.0 and stays negative through 2 and 1.
    {"zero seed negated", 3, {0, 1, 0, 0, 1, 1, 0, 2, 0}, -0.0},
};

TEST(Determinant, SignedProductOfTheDiagonal) {
    for (const value_case &c : kValueCases) {
        SCOPED_TRACE(c.name);
        vec a = c.a, result = canaries(2);
        // swaps starts at a canary, so the check below proves the call stored 0 in it, even in the
        // cases that exchange rows.
        int32_t swaps = kSwapsCanary;
        EXPECT_EQ(MATRIX_OK, lib::matrix('d', a.data(), c.n, c.n, nullptr, 0, 0, result.data(), nullptr, &swaps));
        EXPECT_TRUE(same_bits({c.expected, canary()}, result)) << "only the first element is written";
        EXPECT_EQ(0, swaps) << "the caller's counter is not the nested one";
        // a is left bit for bit as given: the elimination does not run in the operand.
        EXPECT_TRUE(same_bits(c.a, a));
    }
}

// With a null, the operand is b, and a's counts (7 x 3 here) are not checked. Uppercase 'D'
// selects the same operation, and result2 stays untouched.
TEST(Determinant, OperandInB) {
    const vec b = {2, 1, 4, 3};
    vec result = canaries(1), result2 = canaries(4);
    ASSERT_EQ(MATRIX_OK, lib::matrix('D', nullptr, 7, 3, b.data(), 2, 2, result.data(), result2.data(), nullptr));
    EXPECT_TRUE(same_bits({2.0}, result));
    EXPECT_TRUE(untouched(result2));
}

// The result may be the operand's own buffer. Only its first entry is overwritten, with 2.0 for a
// and -45.0 for b, and the other entries keep their values.
TEST(Determinant, ResultMayBeTheOperand) {
    vec a = {2, 1, 4, 3};
    ASSERT_EQ(MATRIX_OK, lib::matrix('d', a.data(), 2, 2, nullptr, 0, 0, a.data(), nullptr, nullptr));
    EXPECT_TRUE(same_bits({2.0, 1, 4, 3}, a));

    vec b = {1, 2, 3, 2, 5, 1, 4, 1, 2};
    ASSERT_EQ(MATRIX_OK, lib::matrix('d', nullptr, 0, 0, b.data(), 3, 3, b.data(), nullptr, nullptr));
    EXPECT_TRUE(same_bits({-45.0, 2, 3, 2, 5, 1, 4, 1, 2}, b));
}

}  // namespace
