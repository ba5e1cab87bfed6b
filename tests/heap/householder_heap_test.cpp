// SPDX-License-Identifier: MIT
// Refused scratch requests of 'h' (running product, reflection vector, and the scratch of each
// nested in-place product) on the straightforward build, whose every step allocates through
// nested products; the fast path's own requests are in householder_fast_path_heap_test.cpp.
// And 'f', which asks for no memory at all.
#include <random>

#include "householder_reference.h"
#include "matrix_testing.h"
#include "test_heap.h"

using namespace testing_support;

namespace {

// Requests of one reduction with no skipped step: P, v, then one product scratch per step for
// H*R and one per step from step 1 on for P*H.
long expected_requests(uint32_t n) { return 2 + n + (n - 1); }

struct shape {
    uint32_t m, n;
    bool r_is_operand;
};

TEST(HouseholderHeap, StraightforwardBuildStopsAtEveryRefusedRequestWithTheWorkDoneSoFar) {
    const shape shapes[] = {{1, 1, false}, {3, 2, false}, {4, 4, false}, {5, 3, true}, {6, 6, true}};
    for (const shape &sh : shapes) {
        const uint32_t m = sh.m, n = sh.n;
        // The operand stays unchanged: every run below copies it, and the reference in the else
        // branch reduces it again.
        const vec operand = uniform_values(m * 31 + n, size_t(m) * n, 3.0);

        // A first run with no refusal counts the requests of a full reduction, and that count,
        // total, bounds the refusal loop below.
        test_heap::reset();
        {
            vec q = canaries(size_t(m) * m), r = canaries(size_t(m) * n);
            ASSERT_EQ(MATRIX_OK, dorvane_reference_counted_matrix('h', operand.data(), m, n, nullptr, 0, 0, q.data(), r.data(), nullptr));
        }
        const long total = test_heap::requests();
        // For example, 4x4 gives 2 + 4 + 3 = 9 requests, and 1x1 gives 2 + 1 + 0 = 3.
        ASSERT_EQ(expected_requests(n), total) << m << "x" << n;
        EXPECT_EQ(0, test_heap::outstanding());

        // Each pass refuses exactly one request, from the first to the last.
        for (long nth = 1; nth <= total; ++nth) {
            SCOPED_TRACE(::testing::Message() << m << "x" << n << (sh.r_is_operand ? " (result2 is the operand)" : "")
                                              << ", request " << nth << " of " << total << " refused");
            // The copy is fresh on every pass, because when r_is_operand holds, the call writes R
            // over own.
            vec own = operand;
            vec q = canaries(size_t(m) * m);
            vec r = sh.r_is_operand ? own : canaries(size_t(m) * n);
            test_heap::reset();
            test_heap::fail_request(nth);
            const int32_t status = sh.r_is_operand
                                       ? dorvane_reference_counted_matrix('h', own.data(), m, n, nullptr, 0, 0, q.data(), own.data(), nullptr)
                                       : dorvane_reference_counted_matrix('h', own.data(), m, n, nullptr, 0, 0, q.data(), r.data(), nullptr);
            if (sh.r_is_operand) {
                // Copying own back into r lets the checks below read R from one buffer in both
                // variants.
                r = own;
            }
            EXPECT_EQ(MATRIX_NO_MEMORY, status);
            EXPECT_TRUE(test_heap::failure_delivered());
            EXPECT_EQ(0, test_heap::outstanding());
            // Nothing is asked for after the refusal, so the count ends at nth.
            EXPECT_EQ(nth, test_heap::requests()) << "the reduction stops at the first refusal";

            // Requests 1 and 2 are P and v, which are taken before any step writes Q or R.
            if (nth <= 2) {
                // P or v refused: nothing written yet.
                EXPECT_TRUE(untouched(q));
                // When R shares the operand's buffer, that buffer must still hold the operand's
                // exact bits.
                EXPECT_TRUE(same_bits(sh.r_is_operand ? operand : canaries(r.size()), r));
            } else {
                vec ref_q = canaries(size_t(m) * m), ref_r = canaries(size_t(m) * n);
                // nth - 3 counts the product scratches granted before the refused one. For
                // example, nth = 3 refuses the first H*R scratch, so the reference is allowed 0 of
                // them.
                EXPECT_FALSE(reference_householder(operand, m, n, ref_q, ref_r, nth - 3));
                EXPECT_TRUE(same_bits(ref_q, q));
                EXPECT_TRUE(same_bits(ref_r, r));
            }
        }
    }
}

TEST(HouseholderHeap, StraightforwardBuildMakesNoNestedCallForASkippedStep) {
    // Column 0 is zero: step 0 is skipped, step 1 needs H*R and P*H.
    const vec operand = {0, 1, 0, 2, 0, 3};
    vec q = canaries(9), r = canaries(6);
    test_heap::reset();
    // A full 3x2 reduction would make 5 requests, but the skipped step 0 drops its H*R scratch,
    // leaving P, v, H*R and P*H.
    ASSERT_EQ(MATRIX_OK, dorvane_reference_counted_matrix('h', operand.data(), 3, 2, nullptr, 0, 0, q.data(), r.data(), nullptr));
    EXPECT_EQ(4, test_heap::requests());
    EXPECT_EQ(0, test_heap::outstanding());
}

TEST(HouseholderHeap, NoColumnsStillTakesAndReleasesBothBuffers) {
    for (uint32_t m : {0u, 4u}) {
        SCOPED_TRACE(::testing::Message() << m << " rows");
        const vec operand = {1};
        vec q = canaries(16), r = canaries(4);
        test_heap::reset();
        // With no columns there is no step, yet P and v are still taken and released, and neither
        // q nor r is written.
        EXPECT_EQ(MATRIX_OK, lib::matrix('h', operand.data(), m, 0, nullptr, 0, 0, q.data(), r.data(), nullptr));
        EXPECT_EQ(2, test_heap::requests());
        EXPECT_EQ(2, test_heap::released());
        EXPECT_EQ(0, test_heap::outstanding());
        EXPECT_TRUE(untouched(q));
        EXPECT_TRUE(untouched(r));
    }
}

TEST(HouseholderHeap, ArgumentFaultsAskForNoMemory) {
    const vec operand(6, 1.0);
    vec q = canaries(9), r = canaries(6);
    test_heap::reset();
    // A null result2 and a shape with fewer rows than columns are both rejected before any
    // request.
    EXPECT_EQ(MATRIX_BAD_ARGUMENT, lib::matrix('h', operand.data(), 3, 2, nullptr, 0, 0, q.data(), nullptr, nullptr));
    EXPECT_EQ(MATRIX_SHAPE_MISMATCH, lib::matrix('h', operand.data(), 2, 3, nullptr, 0, 0, q.data(), r.data(), nullptr));
    EXPECT_EQ(0, test_heap::requests());
}

TEST(FactorizationHeap, AsksForNoMemoryOnAnyPath) {
    const vec regular = uniform_values(5, 64, 3.0);
    // Row 2 minus twice row 1 is {0, 0, -1}, so the second pivot is zero.
    const vec zero_divisor = {1, 2, 3, 2, 4, 5, 1, 1, 1};
    vec result(64);
    vec own = regular;
    test_heap::reset();
    // Every call below would be refused memory, and failure_delivered staying false shows that no
    // call asked for any.
    test_heap::fail_request(1);
    EXPECT_EQ(MATRIX_OK, lib::matrix('f', regular.data(), 8, 8, nullptr, 0, 0, result.data(), nullptr, nullptr));
    // The operand is passed as b and the result is written over it.
    EXPECT_EQ(MATRIX_OK, lib::matrix('f', nullptr, 0, 0, own.data(), 8, 8, own.data(), nullptr, nullptr));
    EXPECT_EQ(MATRIX_ZERO_DIVISOR,
              lib::matrix('f', zero_divisor.data(), 3, 3, nullptr, 0, 0, result.data(), nullptr, nullptr));
    EXPECT_EQ(MATRIX_ZERO_LEADING, lib::matrix('f', vec{0.0}.data(), 1, 1, nullptr, 0, 0, result.data(), nullptr, nullptr));
    EXPECT_EQ(MATRIX_SHAPE_MISMATCH, lib::matrix('f', regular.data(), 2, 3, nullptr, 0, 0, result.data(), nullptr, nullptr));
    EXPECT_EQ(0, test_heap::requests());
    EXPECT_FALSE(test_heap::failure_delivered());
}

}  // namespace
