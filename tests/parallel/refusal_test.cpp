// SPDX-License-Identifier: MIT
// The companion's test build on the counting allocator, beside the library's test build on the
// same allocator: threads that the system refuses to start, and scratch requests refused in turn.
// Either way the companion returns what matrix returns, and asks for no memory that matrix does not.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>

#include "dorvane_parallel.h"
#include "heap_testing.h"
#include "matrix_testing.h"
#include "parallel_seams.h"
#include "test_heap.h"

using testing_support::vec;

#include "seams.h"

namespace {

class ParallelRefusals : public testing_support::counted_heap {
protected:
    void TearDown() override {
        g_starts_left = -1;
        counted_heap::TearDown();
    }
};

vec random_values(uint64_t seed, size_t count) {
    return testing_support::uniform_values(seed, count, 2.0);
}

// A product that splits into 16 parts on 16 threads, with the system refusing every start, all
// but the first, or none: the same bits each time, the parts of a thread that never started run
// by the caller.
TEST_F(ParallelRefusals, RefusedThreadsLeaveTheirPartsToTheCaller) {
    const uint32_t m = 200, n = 150, p = 180;
    const vec a = random_values(1, size_t{m} * n), b = random_values(2, size_t{n} * p);
    vec expected(size_t{m} * p);
    ASSERT_EQ(MATRIX_OK, matrix('*', a.data(), m, n, b.data(), n, p, expected.data(), nullptr, nullptr));
    for (const long allowed : {0L, 1L, 5L, -1L}) {
        g_starts_left = allowed;
        g_starts_asked = 0;
        vec got(size_t{m} * p, -1.0);
        EXPECT_EQ(MATRIX_OK, matrix_parallel(16, '*', a.data(), m, n, b.data(), n, p, got.data(), nullptr, nullptr));
        EXPECT_TRUE(testing_support::same_bits(expected, got)) << allowed << " starts allowed";
        // The first refusal ends the starts of the call.
        EXPECT_EQ(allowed < 0 ? 15 : allowed + 1, g_starts_asked.load()) << allowed << " starts allowed";
    }
}

// The in-place product's one scratch request refused: MATRIX_NO_MEMORY before any thread starts,
// the operands as they were, nothing held; granted, the same one request as matrix makes.
TEST_F(ParallelRefusals, RefusedScratchLeavesWhatMatrixLeaves) {
    const uint32_t n = 120;
    const vec a0 = random_values(3, size_t{n} * n), b0 = random_values(4, size_t{n} * n);
    for (const bool refused : {true, false}) {
        vec expected_a = a0, expected_b = b0, got_a = a0, got_b = b0;
        int32_t expected_swaps = 7, got_swaps = 7;
        test_heap::reset();
        test_heap::fail_request(refused ? 1 : 0);
        const int32_t expected = matrix('*', expected_a.data(), n, n, expected_b.data(), n, n, expected_a.data(),
                                        nullptr, &expected_swaps);
        const long requests = test_heap::requests();
        test_heap::reset();
        test_heap::fail_request(refused ? 1 : 0);
        g_starts_asked = 0;
        EXPECT_EQ(expected, matrix_parallel(4, '*', got_a.data(), n, n, got_b.data(), n, n, got_a.data(), nullptr,
                                            &got_swaps));
        EXPECT_EQ(refused ? MATRIX_NO_MEMORY : MATRIX_OK, expected);
        EXPECT_EQ(requests, test_heap::requests());
        EXPECT_EQ(0, test_heap::outstanding());
        EXPECT_EQ(refused ? 0 : 3, g_starts_asked.load());
        EXPECT_EQ(expected_swaps, got_swaps);
        EXPECT_TRUE(testing_support::same_bits(expected_a, got_a));
        EXPECT_TRUE(testing_support::same_bits(expected_b, got_b));
    }
}

}  // namespace
