// SPDX-License-Identifier: MIT
// Which arguments each function of the C++ layer hands to `matrix`: operand in a, companion in b,
// outputs in result and result2, and the layer's own output-size guard.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "dorvane.hpp"
#include "recording_entry.h"

namespace {

// GoogleTest parameter names may hold only letters, digits and underscores, so "add in place"
// becomes add_in_place; the cast keeps isalnum away from negative char values.
std::string test_name(std::string text) {
    for (char &ch : text) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return text;
}

// Global buffers give fixed, distinct addresses that the expected calls can name; 16 doubles cover
// the largest shape used here, 4x4.
double A[16], B[16], R[16], R2[16];
// These are the targets for the swap count and the determinant, and they are compared by address
// only.
int32_t S;
double D;

struct mapping_case {
    std::string name;
    // Makes one layer call on the globals and returns its status.
    std::function<dorvane::status()> invoke;
    recording::call expected;  // b is ignored where b_first is checked (the scalar lives in the layer)
    // Only the "scale by a number" case sets this, because its b points at the layer's own storage
    // rather than at a global.
    bool scalar_in_b;
};

// Each expected call lists op, a and its shape, b and its shape, result, result2, swaps and the
// scale factor, in recording::call's field order; an absent b is null and 0x0, except for the
// scalar's 1x1.
const mapping_case kCases[] = {
    {"add", [] { return dorvane::add({A, 2, 3}, {B, 2, 3}, {R, 2, 3}); },
     {'+', A, 2, 3, B, 2, 3, R, nullptr, nullptr, 0}, false},
    {"subtract", [] { return dorvane::subtract({A, 2, 3}, {B, 2, 3}, {R, 2, 3}); },
     {'-', A, 2, 3, B, 2, 3, R, nullptr, nullptr, 0}, false},
    {"add in place", [] { return dorvane::add({A, 2, 3}, {B, 2, 3}, {A, 2, 3}); },
     {'+', A, 2, 3, B, 2, 3, A, nullptr, nullptr, 0}, false},
    {"scale by a number", [] { return dorvane::scale({A, 3, 2}, 2.5, {R, 3, 2}); },
     {'.', A, 3, 2, nullptr, 1, 1, R, nullptr, nullptr, 2.5}, true},
    {"scale, scalar in a", [] { return dorvane::scale({A, 1, 1}, {B, 3, 2}, {R, 3, 2}); },
     {'.', A, 1, 1, B, 3, 2, R, nullptr, nullptr, 0}, false},
    {"multiply", [] { return dorvane::multiply({A, 2, 3}, {B, 3, 4}, {R, 2, 4}); },
     {'*', A, 2, 3, B, 3, 4, R, nullptr, nullptr, 0}, false},
    {"transpose", [] { return dorvane::transpose({B, 3, 3}, {R, 3, 3}); },
     {'x', B, 3, 3, nullptr, 0, 0, R, nullptr, nullptr, 0}, false},
    {"pivot with companion", [] { return dorvane::pivot({A, 3, 3}, {R, 3, 3}, {B, 3, 2}, {R2, 3, 2}, &S); },
     {'v', A, 3, 3, B, 3, 2, R, R2, &S, 0}, false},
    {"pivot alone", [] { return dorvane::pivot({A, 3, 3}, {R, 3, 3}); },
     {'v', A, 3, 3, nullptr, 0, 0, R, nullptr, nullptr, 0}, false},
    {"triangularize with companion",
     [] { return dorvane::triangularize({A, 3, 3}, {R, 3, 3}, {B, 3, 4}, {R2, 3, 4}, &S); },
     {'t', A, 3, 3, B, 3, 4, R, R2, &S, 0}, false},
    {"triangularize alone", [] { return dorvane::triangularize({A, 2, 2}, {R, 2, 2}); },
     {'t', A, 2, 2, nullptr, 0, 0, R, nullptr, nullptr, 0}, false},
    {"determinant", [] { return dorvane::determinant({B, 3, 3}, D); },
     {'d', B, 3, 3, nullptr, 0, 0, &D, nullptr, nullptr, 0}, false},
    {"inverse", [] { return dorvane::inverse({B, 3, 3}, {R, 3, 3}); },
     {'i', B, 3, 3, nullptr, 0, 0, R, nullptr, nullptr, 0}, false},
    {"factorize", [] { return dorvane::factorize({B, 3, 3}, {R, 3, 3}); },
     {'f', B, 3, 3, nullptr, 0, 0, R, nullptr, nullptr, 0}, false},
    {"householder", [] { return dorvane::householder({B, 4, 2}, {R, 4, 4}, {R2, 4, 2}); },
     {'h', B, 4, 2, nullptr, 0, 0, R, R2, nullptr, 0}, false},
    // A null pointer is the library's to refuse: the layer passes it on.
    {"null result passes through", [] { return dorvane::multiply({A, 2, 3}, {B, 3, 4}, {}); },
     {'*', A, 2, 3, B, 3, 4, nullptr, nullptr, nullptr, 0}, false},
};

// Prints the case name in place of GoogleTest's byte dump of a struct that holds a std::function.
void PrintTo(const mapping_case &c, std::ostream *os) { *os << c.name; }

class Mapping : public ::testing::TestWithParam<mapping_case> {
protected:
    // Every test shares the recorded list and the answer, so each case starts with no calls and
    // with MATRIX_OK answered.
    void SetUp() override {
        recording::calls().clear();
        recording::answer(MATRIX_OK);
    }
};

TEST_P(Mapping, HandsTheOperandsAndOutputsToTheirArguments) {
    const mapping_case &c = GetParam();
    // With MATRIX_OK answered, the layer must return ok and make exactly one call.
    EXPECT_EQ(dorvane::status::ok, c.invoke());
    ASSERT_EQ(1u, recording::calls().size());
    const recording::call &got = recording::calls()[0];
    const recording::call &want = c.expected;
    EXPECT_EQ(want.op, got.op);
    EXPECT_EQ(want.a, got.a);
    EXPECT_EQ(want.a_rows, got.a_rows);
    EXPECT_EQ(want.a_cols, got.a_cols);
    // Here the b address is the layer's own, so the check is that it is non-null and holds the
    // factor.
    if (c.scalar_in_b) {
        EXPECT_NE(nullptr, got.b);
        EXPECT_EQ(want.b_first, got.b_first);
    } else {
        EXPECT_EQ(want.b, got.b);
    }
    // The scalar's b is still 1x1, so its shape is compared in both branches.
    EXPECT_EQ(want.b_rows, got.b_rows);
    EXPECT_EQ(want.b_cols, got.b_cols);
    EXPECT_EQ(want.result, got.result);
    EXPECT_EQ(want.result2, got.result2);
    EXPECT_EQ(want.swaps, got.swaps);
}

TEST_P(Mapping, ReturnsTheLibraryStatusUnchanged) {
    // A failing status comes back unchanged as its enum value; SetUp restores MATRIX_OK before the
    // next case.
    recording::answer(MATRIX_ZERO_DIVISOR);
    EXPECT_EQ(dorvane::status::zero_divisor, GetParam().invoke());
    recording::answer(MATRIX_NO_MEMORY);
    EXPECT_EQ(dorvane::status::no_memory, GetParam().invoke());
}

// The third argument names each instance after its case, through test_name.
INSTANTIATE_TEST_SUITE_P(EachOperation, Mapping, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return test_name(info.param.name); });

// An output view with room for fewer elements than the operation writes is refused before the
// library is called; one with room to spare is accepted.
struct guard_case {
    std::string name;
    std::function<dorvane::status()> invoke;
    // True when the output holds fewer elements than the result.
    bool refused;
};

// Only the element count matters, not the shape: 3x2 takes a 2x3 sum (6 of 6), while 2x2 (4) and
// 1x5 (5) are refused; a 2x4 product needs 8, so 2x3 (6) fails and 4x4 (16) passes.
const guard_case kGuards[] = {
    {"sum into 2x2 for 2x3", [] { return dorvane::add({A, 2, 3}, {B, 2, 3}, {R, 2, 2}); }, true},
    {"sum into 3x2 for 2x3", [] { return dorvane::add({A, 2, 3}, {B, 2, 3}, {R, 3, 2}); }, false},
    {"difference into 1x5", [] { return dorvane::subtract({A, 2, 3}, {B, 2, 3}, {R, 1, 5}); }, true},
    {"scaled 3x2 into 2x2", [] { return dorvane::scale({A, 3, 2}, 2.0, {R, 2, 2}); }, true},
    {"scaled b 3x2 into 2x2", [] { return dorvane::scale({A, 1, 1}, {B, 3, 2}, {R, 2, 2}); }, true},
    {"product 2x4 into 2x3", [] { return dorvane::multiply({A, 2, 3}, {B, 3, 4}, {R, 2, 3}); }, true},
    {"product 2x4 into 4x4 (room to spare)", [] { return dorvane::multiply({A, 2, 3}, {B, 3, 4}, {R, 4, 4}); }, false},
    {"transpose 3x3 into 2x4", [] { return dorvane::transpose({A, 3, 3}, {R, 2, 4}); }, true},
    {"pivot companion 3x2 into 3x1",
     [] { return dorvane::pivot({A, 3, 3}, {R, 3, 3}, {B, 3, 2}, {R2, 3, 1}, nullptr); }, true},
    {"triangularize 3x3 into 2x2", [] { return dorvane::triangularize({A, 3, 3}, {R, 2, 2}); }, true},
    {"inverse 3x3 into 3x2", [] { return dorvane::inverse({A, 3, 3}, {R, 3, 2}); }, true},
    {"factorize 3x3 into 1x1", [] { return dorvane::factorize({A, 3, 3}, {R, 1, 1}); }, true},
    {"householder q 4x4 into 4x3", [] { return dorvane::householder({A, 4, 2}, {R, 4, 3}, {R2, 4, 2}); }, true},
    {"householder r 4x2 into 2x2", [] { return dorvane::householder({A, 4, 2}, {R, 4, 4}, {R2, 2, 2}); }, true},
};

void PrintTo(const guard_case &c, std::ostream *os) { *os << c.name; }

class OutputGuard : public ::testing::TestWithParam<guard_case> {};

TEST_P(OutputGuard, RefusesOnlyOutputsTooSmallForTheResult) {
    recording::calls().clear();
    recording::answer(MATRIX_OK);
    const guard_case &c = GetParam();
    // A refused output returns shape_mismatch with no call recorded, so the check happens before
    // the library is reached.
    if (c.refused) {
        EXPECT_EQ(dorvane::status::shape_mismatch, c.invoke());
        EXPECT_TRUE(recording::calls().empty());
    } else {
        EXPECT_EQ(dorvane::status::ok, c.invoke());
        // An output with spare room reaches the library exactly once.
        EXPECT_EQ(1u, recording::calls().size());
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputGuard, ::testing::ValuesIn(kGuards),
                         [](const auto &info) { return test_name(info.param.name); });

// The checked functions make the same calls, with outputs of their own, and throw the status.
TEST(CheckedMapping, SingleOperandsGoInAAndTheCompanionInB) {
    // The checked functions allocate their outputs, so only the operands are compared with the
    // globals, and the output pointers are only checked to be non-null.
    recording::calls().clear();
    recording::answer(MATRIX_OK);
    // Results are dropped: with MATRIX_OK answered nothing throws, and the outputs' contents are
    // never examined.
    dorvane::checked::inverse({A, 3, 3});
    dorvane::checked::householder({A, 4, 2});
    dorvane::checked::triangularize({A, 3, 3}, {B, 3, 2});
    dorvane::checked::scale({A, 2, 2}, -1.5);
    ASSERT_EQ(4u, recording::calls().size());
    const auto &inv = recording::calls()[0];
    EXPECT_EQ('i', inv.op);
    EXPECT_EQ(A, inv.a);
    EXPECT_EQ(nullptr, inv.b);
    const auto &qr = recording::calls()[1];
    EXPECT_EQ('h', qr.op);
    EXPECT_EQ(A, qr.a);
    EXPECT_EQ(nullptr, qr.b);
    EXPECT_NE(nullptr, qr.result2);
    const auto &tri = recording::calls()[2];
    EXPECT_EQ('t', tri.op);
    EXPECT_EQ(B, tri.b);
    EXPECT_EQ(3u, tri.b_rows);
    EXPECT_EQ(2u, tri.b_cols);
    EXPECT_NE(nullptr, tri.result2);
    EXPECT_NE(nullptr, tri.swaps);
    // The factor -1.5 reaches the library as the only element of a 1x1 b.
    EXPECT_EQ(-1.5, recording::calls()[3].b_first);
}

// Outputs with no elements still get a non-null pointer, because the library refuses null
// pointers.
TEST(CheckedMapping, EmptyOutputsStillGetABuffer) {
    recording::calls().clear();
    recording::answer(MATRIX_OK);
    dorvane::checked::inverse({A, 0, 0});
    dorvane::checked::householder({A, 3, 0});
    // A 2x0 companion gives pivot an empty result2.
    dorvane::checked::pivot({A, 2, 2}, {B, 2, 0});
    ASSERT_EQ(3u, recording::calls().size());
    EXPECT_NE(nullptr, recording::calls()[0].result);
    EXPECT_NE(nullptr, recording::calls()[1].result2);
    EXPECT_NE(nullptr, recording::calls()[2].result2);
}

TEST(CheckedMapping, ThrowsTheStatusOfTheCall) {
    // With a failing answer, the checked function throws the matching status.
    recording::answer(MATRIX_ZERO_LEADING);
    try {
        dorvane::checked::factorize({A, 2, 2});
        FAIL() << "no exception";
    } catch (const dorvane::error &e) {
        EXPECT_EQ(dorvane::status::zero_leading, e.code());
    }
    // The answer outlives this test, so it is set back for tests that do not reset it.
    recording::answer(MATRIX_OK);
}

}  // namespace
