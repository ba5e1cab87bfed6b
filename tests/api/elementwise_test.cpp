// SPDX-License-Identifier: MIT
// '+', '-' and '.': argument checks in order, element-by-element arithmetic, results over operands.
#include <cfloat>

#include "argument_checks.h"
#include "matrix_testing.h"

#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
// Reference values computed here must round like the library: SSE2 doubles, never the x87 stack.
#pragma GCC target("sse2,fpmath=sse")
#endif

using namespace testing_support;

namespace {

// Two values that straddle a rounding tie: 1 + 2^-53 lies halfway between 1 and its successor.
const double kOne = 1.0;
// 1 + 2^-52 has an odd last significand bit. So the tie 1 + 3 * 2^-53 rounds up to 1 + 2^-51,
// while the tie 1 + 2^-53 rounds down to the even 1.
const double kOneUp = from_bits(0x3ff0000000000001);  // 1 + 2^-52
const double kHalfUlp = from_bits(0x3ca0000000000000);  // 2^-53
const double kMinNormal = DBL_MIN;
// DBL_MIN - min_subnormal() lands exactly on this largest subnormal.
const double kMaxSubnormal = from_bits(0x000fffffffffffff);

// ---------------------------------------------------------------------------------------------
// Argument checks.

// Each table below through expect_rejected (argument_checks.h): the first fault decides the
// status, and nothing is written.

TEST(SumAndDifference, ArgumentFaultsComeBeforeShapeFaults) {
    // The same table is run for '+' and '-'. Each row with a missing pointer or a zero count
    // reports MATRIX_BAD_ARGUMENT, whether its shapes agree or not, so shapes are compared only
    // after every pointer and count has passed.
    const check_case calls[] = {
        // Each missing pointer and each zero count, alone and together with unequal shapes.
        {"null result", true, true, false, true, 2, 3, 2, 3, MATRIX_BAD_ARGUMENT},
        {"null result, unequal shapes", true, true, false, true, 2, 3, 3, 2, MATRIX_BAD_ARGUMENT},
        {"null a", false, true, true, true, 2, 3, 2, 3, MATRIX_BAD_ARGUMENT},
        {"null a, unequal shapes", false, true, true, true, 2, 3, 3, 2, MATRIX_BAD_ARGUMENT},
        {"null b", true, false, true, true, 2, 3, 2, 3, MATRIX_BAD_ARGUMENT},
        {"null b, unequal shapes", true, false, true, true, 2, 3, 1, 1, MATRIX_BAD_ARGUMENT},
        {"all pointers null", false, false, false, true, 0, 0, 0, 0, MATRIX_BAD_ARGUMENT},
        {"a_rows 0, shapes otherwise equal", true, true, true, true, 0, 3, 0, 3, MATRIX_BAD_ARGUMENT},
        {"a_cols 0, shapes otherwise equal", true, true, true, true, 2, 0, 2, 0, MATRIX_BAD_ARGUMENT},
        {"a_rows 0 only", true, true, true, true, 0, 3, 2, 3, MATRIX_BAD_ARGUMENT},
        {"a_cols 0 only", true, true, true, true, 2, 0, 2, 3, MATRIX_BAD_ARGUMENT},
        {"b_rows 0 only", true, true, true, true, 2, 3, 0, 3, MATRIX_BAD_ARGUMENT},
        {"b_cols 0 only", true, true, true, true, 2, 3, 2, 0, MATRIX_BAD_ARGUMENT},
        {"all counts 0", true, true, true, true, 0, 0, 0, 0, MATRIX_BAD_ARGUMENT},
        // Shapes must be equal, not merely hold the same number of elements.
        {"2x3 and 3x2", true, true, true, true, 2, 3, 3, 2, MATRIX_SHAPE_MISMATCH},
        {"1x6 and 6x1", true, true, true, true, 1, 6, 6, 1, MATRIX_SHAPE_MISMATCH},
        {"rows differ", true, true, true, true, 2, 3, 1, 3, MATRIX_SHAPE_MISMATCH},
        {"columns differ", true, true, true, true, 2, 3, 2, 2, MATRIX_SHAPE_MISMATCH},
        {"1x1 and 2x3", true, true, true, true, 1, 1, 2, 3, MATRIX_SHAPE_MISMATCH},
    };
    expect_rejected('+', calls);
    expect_rejected('-', calls);
}

TEST(Scaling, ArgumentFaultsComeBeforeShapeFaults) {
    // For '.', one operand must be 1 x 1 and the other may have any shape. A row where neither is
    // 1 x 1 is a shape fault, unless a pointer or a count is bad first, as in "null a, no scalar".
    const check_case calls[] = {
        {"null result", true, true, false, true, 2, 3, 1, 1, MATRIX_BAD_ARGUMENT},
        {"null result, no scalar", true, true, false, true, 1, 3, 1, 3, MATRIX_BAD_ARGUMENT},
        {"null a", false, true, true, true, 2, 3, 1, 1, MATRIX_BAD_ARGUMENT},
        {"null a, no scalar", false, true, true, true, 2, 2, 1, 2, MATRIX_BAD_ARGUMENT},
        {"null b", true, false, true, true, 2, 3, 1, 1, MATRIX_BAD_ARGUMENT},
        {"null b, scalar in a", true, false, true, true, 1, 1, 2, 3, MATRIX_BAD_ARGUMENT},
        // A zero count is refused even where the other operand is a valid scalar.
        {"a_rows 0, scalar in b", true, true, true, true, 0, 3, 1, 1, MATRIX_BAD_ARGUMENT},
        {"a_cols 0, scalar in b", true, true, true, true, 3, 0, 1, 1, MATRIX_BAD_ARGUMENT},
        {"b_rows 0, scalar in a", true, true, true, true, 1, 1, 0, 2, MATRIX_BAD_ARGUMENT},
        {"b_cols 0, scalar in a", true, true, true, true, 1, 1, 2, 0, MATRIX_BAD_ARGUMENT},
        {"a_rows 0, no scalar", true, true, true, true, 0, 3, 1, 3, MATRIX_BAD_ARGUMENT},
        {"b_cols 0, no scalar", true, true, true, true, 1, 3, 1, 0, MATRIX_BAD_ARGUMENT},
        // Only a 1-by-1 operand is a scalar.
        {"1x3 and 1x3", true, true, true, true, 1, 3, 1, 3, MATRIX_SHAPE_MISMATCH},
        {"2x2 and 1x2", true, true, true, true, 2, 2, 1, 2, MATRIX_SHAPE_MISMATCH},
        {"2x1 and 1x2", true, true, true, true, 2, 1, 1, 2, MATRIX_SHAPE_MISMATCH},
        {"1x2 and 2x3", true, true, true, true, 1, 2, 2, 3, MATRIX_SHAPE_MISMATCH},
    };
    expect_rejected('.', calls);
}

// ---------------------------------------------------------------------------------------------
// Sum and difference: one element per case, so one call checks them all in index order.

struct pair_case {
    // One pair of entries, with the expected bits of x + y and x - y, each a single double
    // operation rounded to nearest even.
    const char *what;
    double x, y;
    double sum;         // x + y
    double difference;  // x - y
};

// The sum of opposite zeros is +0.0 and that of two -0.0 is -0.0. An expected NaN is qnan()
// whatever payload the operand carried. In cancellation, -1e16 + 2 is exact, and 1e16 - (-1e16 +
// 2) = 2e16 - 2 lies halfway between 2e16 - 4 and 2e16, which are adjacent doubles there, so it
// rounds to the even 2e16.
const pair_case kPairs[] = {
    {"+0 and -0", 0.0, -0.0, 0.0, 0.0},
    {"-0 and +0", -0.0, 0.0, 0.0, -0.0},
    {"-0 and -0", -0.0, -0.0, -0.0, 0.0},
    {"+0 and +0", 0.0, 0.0, 0.0, 0.0},
    {"operand order", 1.0, 3.0, 4.0, -2.0},
    {"x and -x", 2.5, -2.5, 0.0, 5.0},
    {"inf and inf", inf(), inf(), inf(), qnan()},
    {"inf and -inf", inf(), -inf(), qnan(), inf()},
    {"-inf and finite", -inf(), 7.0, -inf(), -inf()},
    {"NaN payload and finite", nan_with_payload(0x1234), 1.0, qnan(), qnan()},
    {"finite and NaN payload", 1.0, nan_with_payload(0x4321), qnan(), qnan()},
    {"overflow", DBL_MAX, DBL_MAX, inf(), 0.0},
    {"overflow of the difference", DBL_MAX, -DBL_MAX, 0.0, inf()},
    {"subnormals", min_subnormal(), min_subnormal(), 2 * min_subnormal(), 0.0},
    {"normal to subnormal", kMinNormal, min_subnormal(), from_bits(0x0010000000000001), kMaxSubnormal},
    {"tie to even, down", kOne, kHalfUlp, kOne, from_bits(0x3fefffffffffffff)},
    {"tie to even, up", kOneUp, kHalfUlp, from_bits(0x3ff0000000000002), kOne},
    {"cancellation", 1e16, -1e16 + 2.0, 2.0, 2e16},
};

// Gathers one field of every kPairs row in table order, so index k of each column belongs to the
// same case.
vec column(double pair_case::*field) {
    vec v;
    for (const pair_case &c : kPairs) {
        v.push_back(c.*field);
    }
    return v;
}

class SumAndDifference : public ::testing::TestWithParam<char> {
protected:
    char op() const { return GetParam(); }
    // Picks the sum or the difference column, by the operator under test.
    vec expected() const { return column(op() == '+' ? &pair_case::sum : &pair_case::difference); }
};

TEST_P(SumAndDifference, EachElementIsOneRoundedOperation) {
    const vec x = column(&pair_case::x), y = column(&pair_case::y), want = expected();
    const size_t n = x.size();
    // The same elements under two shapes with n elements; the buffer has room past them.
    for (uint32_t rows : {1u, static_cast<uint32_t>(n / 2)}) {
        // With 18 rows in kPairs, the shapes are 1 x 18 and 9 x 2. cols comes from integer
        // division, so the row count must stay even for the second shape to cover every element.
        const uint32_t cols = static_cast<uint32_t>(n) / rows;
        SCOPED_TRACE(::testing::Message() << rows << "x" << cols);
        // The three canaries past the n results catch any write beyond rows * cols.
        vec a = x, b = y, result = canaries(n + 3);
        int32_t swaps = kSwapsCanary;
        ASSERT_EQ(MATRIX_OK, lib::matrix(op(), a.data(), rows, cols, b.data(), rows, cols, result.data(),
                                         nullptr, &swaps));
        EXPECT_TRUE(same_values(want, vec(result.begin(), result.begin() + n)));
        EXPECT_TRUE(untouched(vec(result.begin() + n, result.end())));
        EXPECT_TRUE(same_bits(x, a));
        EXPECT_TRUE(same_bits(y, b));
        EXPECT_EQ(0, swaps);
    }
    // Each pair alone, as 1 x 1 operands, must give the same value as in the full matrix, so no
    // element depends on its neighbours or on the shape.
    for (size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(kPairs[k].what);
        double one = canary();
        ASSERT_EQ(MATRIX_OK, lib::matrix(op(), &x[k], 1, 1, &y[k], 1, 1, &one, nullptr, nullptr));
        EXPECT_TRUE(same_values({want[k]}, {one}));
    }
}

TEST_P(SumAndDifference, ResultMayBeEitherOperandOrBoth) {
    const vec x = column(&pair_case::x), y = column(&pair_case::y), want = expected();
    // 2 x 9 covers all 18 pairs.
    const uint32_t rows = 2, cols = static_cast<uint32_t>(x.size() / 2);
    {
        SCOPED_TRACE("result is a");
        vec a = x, b = y;
        // result is a: the values must match those of a distinct result buffer, and b stays as
        // given.
        ASSERT_EQ(MATRIX_OK, lib::matrix(op(), a.data(), rows, cols, b.data(), rows, cols, a.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(want, a));
        EXPECT_TRUE(same_bits(y, b));
    }
    {
        SCOPED_TRACE("result is b");
        vec a = x, b = y;
        ASSERT_EQ(MATRIX_OK, lib::matrix(op(), a.data(), rows, cols, b.data(), rows, cols, b.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(want, b));
        EXPECT_TRUE(same_bits(x, a));
    }
    {
        SCOPED_TRACE("result is a and b");
        // "+" doubles every element; "-" gives +0.0 for every finite element (-0.0 included) and
        // NaN for infinities and NaNs.
        vec m = x;
        vec doubled_or_zero;
        for (double v : x) {
            doubled_or_zero.push_back(op() == '+' ? v + v : v - v);
        }
        ASSERT_EQ(MATRIX_OK, lib::matrix(op(), m.data(), rows, cols, m.data(), rows, cols, m.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(doubled_or_zero, m));
        if (op() == '-') {
            // x[2] is -0.0, so '-' gives +0.0 (bits 0). x[6] is infinity, so inf - inf is a NaN,
            // which compares unequal to itself.
            EXPECT_EQ(0u, bits(m[2]));  // -0.0 - -0.0
            EXPECT_TRUE(m[6] != m[6]);  // inf - inf
        } else {
            // For '+', -0.0 + -0.0 stays -0.0, and inf + inf stays inf.
            EXPECT_TRUE(same_bits({-0.0, inf()}, {m[2], m[6]}));
        }
    }
}

// Runs each TEST_P of SumAndDifference once for '+' and once for '-', under the names Sum and
// Difference.
INSTANTIATE_TEST_SUITE_P(Ops, SumAndDifference, ::testing::Values('+', '-'),
                         [](const ::testing::TestParamInfo<char> &info) {
                             return std::string(info.param == '+' ? "Sum" : "Difference");
                         });

// ---------------------------------------------------------------------------------------------
// Scaling.

struct scale_case {
    const char *what;
    double x;
    double product;  // kScalar * x
};

// Half of the smallest subnormal is a tie between +0.0 and it; 3/2 of it is a tie between 1 and 2
// of it: both round to the even neighbour.
const double kScalar = 0.5;
const scale_case kScaled[] = {
    {"-0", -0.0, -0.0},
    {"+0", 0.0, 0.0},
    {"negative", -3.0, -1.5},
    {"inf", inf(), inf()},
    {"-inf", -inf(), -inf()},
    {"NaN payload", nan_with_payload(0xbeef), qnan()},
    {"subnormal tie to zero", min_subnormal(), 0.0},
    {"negative subnormal tie to zero", -min_subnormal(), -0.0},
    {"subnormal tie to even", 3 * min_subnormal(), 2 * min_subnormal()},
    {"normal to subnormal", kMinNormal, from_bits(0x0008000000000000)},
    {"largest", DBL_MAX, from_bits(0x7fdfffffffffffff)},
};

// Splits kScaled into inputs and expected products, both in table order.
vec scaled_inputs() {
    vec v;
    for (const scale_case &c : kScaled) v.push_back(c.x);
    return v;
}
vec scaled_products() {
    vec v;
    for (const scale_case &c : kScaled) v.push_back(c.product);
    return v;
}

TEST(Scaling, EachElementIsTheRoundedProductWithTheScalar) {
    const vec x = scaled_inputs(), want = scaled_products();
    const uint32_t n = static_cast<uint32_t>(x.size());
    const double s = kScalar;
    {
        // The same values with the scalar on either side: the scaled operand may be a row (1 x n)
        // or a column (n x 1), and the result has its n entries.
        SCOPED_TRACE("scalar in b, a scaled as 1 x n");
        vec a = x, result = canaries(n + 2);
        double scalar = s;
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', a.data(), 1, n, &scalar, 1, 1, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(want, vec(result.begin(), result.begin() + n)));
        EXPECT_TRUE(untouched(vec(result.begin() + n, result.end())));
        EXPECT_TRUE(same_bits(x, a));
    }
    {
        SCOPED_TRACE("scalar in a, b scaled as n x 1");
        vec b = x, result = canaries(n + 2);
        double scalar = s;
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', &scalar, 1, 1, b.data(), n, 1, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(want, vec(result.begin(), result.begin() + n)));
        EXPECT_TRUE(untouched(vec(result.begin() + n, result.end())));
        EXPECT_TRUE(same_bits(x, b));
    }
    // Special scalars.
    const struct {
        const char *what;
        double scalar;
        vec x, product;
    } scalars[] = {
        {"scalar -0", -0.0, {2.0, -2.0, 0.0, inf()}, {-0.0, 0.0, -0.0, qnan()}},
        {"scalar inf", inf(), {2.0, -0.0, -1e-300}, {inf(), qnan(), -inf()}},
        {"scalar 2 overflows", 2.0, {DBL_MAX, -DBL_MAX}, {inf(), -inf()}},
        {"scalar NaN", nan_with_payload(0x77), {1.0, 0.0}, {qnan(), qnan()}},
        {"inexact product", kOneUp, {kOneUp, 3.0}, {from_bits(0x3ff0000000000002), from_bits(0x4008000000000002)}},
    };
    // -0.0 * inf and inf * -0.0 are NaN, inf * -1e-300 is -inf, and 2 * DBL_MAX overflows. For the
    // inexact products, (1 + 2^-52)^2 loses its 2^-104 term and becomes 1 + 2^-51. 3 * (1 + 2^-52)
    // = 3 + 1.5 * 2^-51 ties between 3 + 2^-51 and 3 + 2^-50 and rounds to the even
    // 0x4008000000000002.
    for (const auto &c : scalars) {
        SCOPED_TRACE(c.what);
        const uint32_t m = static_cast<uint32_t>(c.x.size());
        vec a = c.x, result = canaries(m);
        double scalar = c.scalar;
        // The scalar in b with a as m x 1, then the scalar in a with the same entries as 1 x m:
        // the product must be the same either way.
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', a.data(), m, 1, &scalar, 1, 1, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(c.product, result));
        result = canaries(m);
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', &scalar, 1, 1, a.data(), 1, m, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(c.product, result));
    }
}

// Each result buffer has 9 slots for 6 products, and the three after the products must stay
// canaries.
TEST(Scaling, ResultTakesTheShapeOfTheScaledOperand) {
    const vec m6 = {1, 2, 3, 4, 5, 6};
    const vec twice = {2, 4, 6, 8, 10, 12};
    double two = 2.0;
    {
        SCOPED_TRACE("2x3 a, 1x1 b");
        vec result = canaries(9);
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', m6.data(), 2, 3, &two, 1, 1, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_bits(twice, vec(result.begin(), result.begin() + 6)));
        EXPECT_TRUE(untouched(vec(result.begin() + 6, result.end())));
    }
    {
        SCOPED_TRACE("1x1 a, 3x2 b");
        vec result = canaries(9);
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', &two, 1, 1, m6.data(), 3, 2, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_bits(twice, vec(result.begin(), result.begin() + 6)));
        EXPECT_TRUE(untouched(vec(result.begin() + 6, result.end())));
    }
    {
        SCOPED_TRACE("1x1 a, 1x1 b: one element");
        double three = 3.0;
        vec result = canaries(4);
        // With two 1 x 1 operands, the result is one element, 3 * 2 = 6.0, and the slots after it
        // stay canaries.
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', &three, 1, 1, &two, 1, 1, result.data(), nullptr, nullptr));
        EXPECT_TRUE(same_bits({6.0}, {result[0]}));
        EXPECT_TRUE(untouched(vec(result.begin() + 1, result.end())));
    }
}

TEST(Scaling, InPlaceThroughEitherOperand) {
    const vec x = scaled_inputs(), want = scaled_products();
    const uint32_t n = static_cast<uint32_t>(x.size());
    {
        SCOPED_TRACE("result is a, scalar in b");
        vec a = x;
        double scalar = kScalar;
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', a.data(), 1, n, &scalar, 1, 1, a.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(want, a));
        // When the result is the other operand, the 1 x 1 operand keeps its bits.
        EXPECT_EQ(bits(kScalar), bits(scalar));
    }
    {
        SCOPED_TRACE("result is b, scalar in a");
        vec b = x;
        double scalar = kScalar;
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', &scalar, 1, 1, b.data(), n, 1, b.data(), nullptr, nullptr));
        EXPECT_TRUE(same_values(want, b));
        EXPECT_EQ(bits(kScalar), bits(scalar));
    }
    // Two 1-by-1 operands: the result may be either of them, or both when they are one buffer.
    const struct {
        const char *what;
        int target;  // 0: a, 1: b, 2: a and b are the same buffer
    } singles[] = {{"1x1 in place over a", 0}, {"1x1 in place over b", 1}, {"1x1 squared in place", 2}};
    for (const auto &c : singles) {
        SCOPED_TRACE(c.what);
        double a = 3.0, b = -0.25;
        double *pa = &a;
        // Target 2 passes a as both operands, so the call squares 3.0 into itself and gives 9.0.
        double *pb = c.target == 2 ? &a : &b;
        // out is b only for target 1; targets 0 and 2 write over a.
        double *out = c.target == 1 ? pb : pa;
        ASSERT_EQ(MATRIX_OK, lib::matrix('.', pa, 1, 1, pb, 1, 1, out, nullptr, nullptr));
        if (c.target == 2) {
            EXPECT_EQ(bits(9.0), bits(a));
        } else {
            EXPECT_EQ(bits(-0.75), bits(*out));
            // The operand that is not the result keeps its value: b stays -0.25 when a is written,
            // and a stays 3.0 when b is.
            EXPECT_EQ(bits(c.target == 0 ? -0.25 : 3.0), bits(c.target == 0 ? b : a));
        }
    }
}

}  // namespace
