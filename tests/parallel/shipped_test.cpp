// SPDX-License-Identifier: MIT
// The shipped companion beside the shipped library, at the sizes where the shipped thresholds split
// the calls: the same bits as matrix.
#include <gtest/gtest.h>

#include <cstdint>

#include "dorvane.h"
#include "dorvane_parallel.h"
#include "matrix_testing.h"

using testing_support::vec;

namespace {

TEST(ParallelShipped, LargeCallsGiveTheBitsOfMatrix) {
    struct large {
        char op;
        uint32_t m, n, p;  // '*': a m x n, b n x p; else both m x n (b 1 x 1 for '.')
    };
    const large calls[] = {{'*', 700, 500, 800}, {'+', 2900, 2900, 0}, {'.', 2900, 2900, 0}};
    for (const large &c : calls) {
        const bool product = c.op == '*';
        const uint32_t b_rows = product ? c.n : c.op == '.' ? 1 : c.m;
        const uint32_t b_cols = product ? c.p : c.op == '.' ? 1 : c.n;
        const vec a = testing_support::uniform_values(1, size_t{c.m} * c.n, 3.0);
        const vec b = testing_support::uniform_values(2, size_t{b_rows} * b_cols, 3.0);
        const size_t out = product ? size_t{c.m} * c.p : size_t{c.m} * c.n;
        vec expected(out), got(out, -1.0);
        ASSERT_EQ(MATRIX_OK, matrix(c.op, a.data(), c.m, c.n, b.data(), b_rows, b_cols, expected.data(), nullptr, nullptr));
        for (const int32_t threads : {2, 16}) {
            ASSERT_EQ(MATRIX_OK, matrix_parallel(threads, c.op, a.data(), c.m, c.n, b.data(), b_rows, b_cols, got.data(),
                                                 nullptr, nullptr));
            EXPECT_TRUE(testing_support::same_bits(expected, got)) << c.op << ", " << threads << " threads";
        }
    }
}

}  // namespace
