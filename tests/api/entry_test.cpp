// SPDX-License-Identifier: MIT
// The entry: counter reset, case folding of the seven letters, dispatch by the low byte only.
#include <map>

#include "argument_checks.h"
#include "matrix_testing.h"

using namespace testing_support;

namespace {

// One call per operation whose output tells the operations apart, with its expected output.
struct signature {
    vec a;
    uint32_t a_rows, a_cols;
    vec b;
    uint32_t b_rows, b_cols;
    // result_size slots are filled with canaries, so same_bits over the whole buffer also shows
    // nothing is written past the result.
    size_t result_size;
    vec expected;
};

const std::map<char, signature> &signatures() {
    // Entries are row-major: [[2, 1], [4, 3]] * [[1, 2], [3, 4]] gives [[5, 8], [13, 20]], and 'x'
    // gives {2, 4, 1, 3}. 'i' gives [[3, -1], [-4, 2]] / 2. For 'f', 1.5 is 6 / 4, and -1.5 is 3 -
    // 1.5 * 3. 'd' and 'h' need one slot; every other operation needs four.
    static const std::map<char, signature> table = {
        {'+', {{2, 1, 4, 3}, 2, 2, {1, 2, 3, 4}, 2, 2, 4, {3, 3, 7, 7}}},
        {'-', {{2, 1, 4, 3}, 2, 2, {1, 2, 3, 4}, 2, 2, 4, {1, -1, 1, -1}}},
        {'.', {{2, 1, 4, 3}, 2, 2, {3}, 1, 1, 4, {6, 3, 12, 9}}},
        {'*', {{2, 1, 4, 3}, 2, 2, {1, 2, 3, 4}, 2, 2, 4, {5, 8, 13, 20}}},
        {'x', {{2, 1, 4, 3}, 2, 2, {}, 0, 0, 4, {2, 4, 1, 3}}},
        {'v', {{2, 1, 4, 3}, 2, 2, {}, 0, 0, 4, {4, 3, 2, 1}}},
        {'t', {{2, 1, 4, 3}, 2, 2, {}, 0, 0, 4, {4, 3, 0, -0.5}}},
        {'d', {{2, 1, 4, 3}, 2, 2, {}, 0, 0, 1, {2}}},
        {'i', {{2, 1, 4, 3}, 2, 2, {}, 0, 0, 4, {1.5, -0.5, -2, 1}}},
        {'f', {{4, 3, 6, 3}, 2, 2, {}, 0, 0, 4, {4, 3, 1.5, -1.5}}},
        {'h', {{5}, 1, 1, {}, 0, 0, 1, {-1}}},
    };
    return table;
}

// Folds only the seven letters that name operations. Any other byte passes through, so 'P' or 'A'
// stays unknown.
char folded(unsigned byte) {
    switch (byte) {
    case 'X': case 'T': case 'I': case 'D': case 'F': case 'V': case 'H':
        return static_cast<char>(byte - 'A' + 'a');
    default:
        return static_cast<char>(byte);
    }
}

class EntryDispatch : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EntryDispatch, LowByteSelectsTheOperationAndUpperBitsAreIgnored) {
    const uint32_t high = GetParam();
    for (unsigned byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(::testing::Message() << "low byte 0x" << std::hex << byte << ", upper bits 0x" << high);
        // The OR keeps the byte in bits 0 to 7. The patterns 0x80000000 and 0xffffff00 make op
        // negative as an int32_t.
        const int32_t op = static_cast<int32_t>(high | byte);
        // Bytes from 0x80 up map to '\0', which no signature has, so they expect
        // MATRIX_UNKNOWN_OPERATION.
        const auto found = signatures().find(byte < 0x80 ? folded(byte) : '\0');
        int32_t swaps = kSwapsCanary;
        if (found == signatures().end()) {
            // An unknown operation writes no output, sets the counter to 0 and leaves both
            // operands unchanged, even when it is given two valid 2 x 2 operands.
            vec a = {2, 1, 4, 3}, b = {1, 2, 3, 4}, result = canaries(4), result2 = canaries(4);
            EXPECT_EQ(MATRIX_UNKNOWN_OPERATION,
                      lib::matrix(op, a.data(), 2, 2, b.data(), 2, 2, result.data(), result2.data(), &swaps));
            EXPECT_EQ(0, swaps);
            EXPECT_TRUE(untouched(result));
            EXPECT_TRUE(untouched(result2));
            EXPECT_TRUE(same_bits({2, 1, 4, 3}, a));
            EXPECT_TRUE(same_bits({1, 2, 3, 4}, b));
            continue;
        }
        const signature &s = found->second;
        vec result = canaries(s.result_size), result2 = canaries(4);
        const int32_t status = lib::matrix(op, s.a.data(), s.a_rows, s.a_cols, s.b.empty() ? nullptr : s.b.data(),
                                           s.b_rows, s.b_cols, result.data(), result2.data(), &swaps);
        EXPECT_EQ(MATRIX_OK, status);
        EXPECT_TRUE(same_bits(s.expected, result));
        // Only 'v' and 't' report one exchange on these inputs. 'd' exchanges rows too, but leaves
        // the caller's counter at 0.
        EXPECT_EQ(found->first == 'v' || found->first == 't' ? 1 : 0, swaps);
        // result2 is left unchecked for 'h' alone.
        if (found->first != 'h') {
            EXPECT_TRUE(untouched(result2));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UpperBits, EntryDispatch,
                         ::testing::Values(0u, 0x100u, 0x12300u, 0x7fffff00u, 0x80000000u, 0xffffff00u));

// Every signature call again, with a null counter: the status and the result must be the same.
TEST(Entry, EveryOperationAcceptsANullCounter) {
    for (const auto &entry : signatures()) {
        SCOPED_TRACE(::testing::Message() << "op '" << entry.first << "'");
        const signature &s = entry.second;
        vec result = canaries(s.result_size), result2 = canaries(4);
        EXPECT_EQ(MATRIX_OK, lib::matrix(entry.first, s.a.data(), s.a_rows, s.a_cols, s.b.empty() ? nullptr : s.b.data(),
                                         s.b_rows, s.b_cols, result.data(), result2.data(), nullptr));
        EXPECT_TRUE(same_bits(s.expected, result));
    }
}

TEST(Entry, CounterIsResetOnEveryFailure) {
    // One output buffer serves every call, so after each failure it must still hold only canaries.
    vec a = {1, 2, 3, 4, 5, 6}, out = canaries(9);
    struct failing_call {
        int32_t op;
        const double *a;
        uint32_t a_rows, a_cols;
        const double *b;
        uint32_t b_rows, b_cols;
        double *result;
        int32_t expected;
    };
    // One call for each operation's failure path. The '+' call has a null result and unequal
    // shapes, and still gets MATRIX_BAD_ARGUMENT, not a shape mismatch.
    const failing_call calls[] = {
        {'?', a.data(), 2, 3, nullptr, 0, 0, out.data(), MATRIX_UNKNOWN_OPERATION},
        {'+', a.data(), 2, 3, a.data(), 3, 2, nullptr, MATRIX_BAD_ARGUMENT},
        {'*', a.data(), 2, 3, a.data(), 2, 3, out.data(), MATRIX_SHAPE_MISMATCH},
        {'x', a.data(), 2, 3, nullptr, 0, 0, out.data(), MATRIX_SHAPE_MISMATCH},
        {'t', a.data(), 2, 3, nullptr, 0, 0, out.data(), MATRIX_SHAPE_MISMATCH},
        {'v', nullptr, 2, 2, a.data(), 2, 2, out.data(), MATRIX_BAD_ARGUMENT},
        {'d', a.data(), 0, 3, nullptr, 0, 0, out.data(), MATRIX_BAD_ARGUMENT},
        {'i', a.data(), 2, 3, nullptr, 0, 0, out.data(), MATRIX_SHAPE_MISMATCH},
        {'f', a.data(), 2, 3, nullptr, 0, 0, out.data(), MATRIX_SHAPE_MISMATCH},
        {'h', a.data(), 2, 3, nullptr, 0, 0, out.data(), MATRIX_BAD_ARGUMENT},
    };
    for (const failing_call &c : calls) {
        SCOPED_TRACE(::testing::Message() << "op '" << static_cast<char>(c.op) << "'");
        int32_t swaps = kSwapsCanary;
        EXPECT_EQ(c.expected, lib::matrix(c.op, c.a, c.a_rows, c.a_cols, c.b, c.b_rows, c.b_cols, c.result,
                                          nullptr, &swaps));
        // The counter is set to 0 on failure too, not left at the canary.
        EXPECT_EQ(0, swaps);
        EXPECT_TRUE(untouched(out));
    }
}

// Shapes whose bytes exceed the address space name no buffer: the operations that take no scratch
// for them refuse them as a bad argument, before reading or writing anything, instead of working
// on a count that wrapped. (The scratch requests of 'd', 'i', 'h' and the in-place '*' have their
// own guard: MATRIX_NO_MEMORY, in the heap tests.)
TEST(Entry, ShapesBeyondTheAddressSpaceAreRefusedBeforeAnyCountWraps) {
    // (2^32 - 1)^2 * 8 is about 2^67 bytes, more than a 64-bit size_t holds.
    const uint32_t huge = 0xffffffffu;  // huge * huge * 8 bytes fit no size_t
    // Just past the address space: 2^16 x 2^13 doubles (2^32 bytes) on 32-bit builds.
    const bool narrow = sizeof(size_t) == 4;
    // On 32-bit builds, rows x cols is 2^29 doubles, which is 2^32 bytes, one more than a 32-bit
    // size_t holds. On 64-bit builds the shape stays huge x huge.
    const uint32_t rows = narrow ? 0x10000u : huge, cols = narrow ? 0x2000u : huge;
    const check_case two_operands[] = {
        {"a beyond", true, true, true, false, huge, huge, 3, 3, MATRIX_BAD_ARGUMENT},
        {"b beyond, shapes differ too", true, true, true, false, 3, 3, rows, cols, MATRIX_BAD_ARGUMENT},
    };
    for (const char op : {'+', '-', '.', '*'}) {
        expect_rejected(op, two_operands);
    }
    // Each operand fits on its own (rows x 1 and 1 x cols), but the rows x cols result does not,
    // and '*' must refuse this too.
    const check_case product_result[] = {
        {"distinct result beyond, operands within", true, true, true, false, rows, 1, 1, cols,
         MATRIX_BAD_ARGUMENT},
    };
    expect_rejected('*', product_result);
    // 'x' and 'f' take one operand, from a, or from b when a is null, and either one beyond the
    // address space is refused.
    const check_case one_operand[] = {
        {"operand beyond", true, false, true, false, huge, huge, 0, 0, MATRIX_BAD_ARGUMENT},
        {"operand in b beyond", false, true, true, false, 0, 0, rows, cols, MATRIX_BAD_ARGUMENT},
    };
    for (const char op : {'x', 'f'}) {
        expect_rejected(op, one_operand);
    }
    // 't' and 'v' take a companion in b. Here the companion is beyond the address space and its
    // rows also differ, and the bad argument is still what gets reported.
    const check_case pivoting[] = {
        {"operand beyond", true, false, true, true, huge, huge, 0, 0, MATRIX_BAD_ARGUMENT},
        {"companion beyond, rows differ too", true, true, true, true, 3, 3, rows, cols, MATRIX_BAD_ARGUMENT},
    };
    for (const char op : {'t', 'v'}) {
        expect_rejected(op, pivoting);
    }
}

}  // namespace
