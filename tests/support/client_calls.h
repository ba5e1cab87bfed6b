// SPDX-License-Identifier: MIT
// Calls of `matrix` made as a client makes them, for the tests that make each call twice: once
// directly and once through a thunk of their own in assembly (a misaligned stack on 32-bit x86,
// the callee-saved registers on x64), and compare the two bit for bit.
#ifndef DORVANE_TESTS_CLIENT_CALLS_H
#define DORVANE_TESTS_CLIENT_CALLS_H

#include <cstddef>
#include <cstdint>

#include "matrix_testing.h"

namespace testing_support {

// A deterministic operand with mixed magnitudes and signs.
inline vec operand(size_t n, uint64_t seed) {
    vec m(n);
    uint64_t s = seed;
    for (double &x : m) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        x = from_bits((s >> 63) << 63 | (1020 + (s >> 40) % 7) << 52 | (s & 0x000fffffffffffffULL));
    }
    return m;
}

// One call's shape: the operands' dimensions (b absent when its are 0) and the outputs' sizes
// (result2 absent when 0).
struct shaped_call {
    const char *name;
    char op;
    uint32_t a_rows, a_cols, b_rows, b_cols;
    size_t result_size, result2_size;
};

// One call's buffers and what it returned: the operands a (seed 11) and b (seed 23), outputs
// filled with canaries, the counter with its canary; the result goes to `result`, or over a.
struct client_call {
    vec a, b, result, result2;
    int32_t swaps = kSwapsCanary;
    int32_t status = -1;

    client_call(const shaped_call &c, bool result_over_a)
        : a(operand(static_cast<size_t>(c.a_rows) * c.a_cols, 11)),
          b(operand(static_cast<size_t>(c.b_rows) * c.b_cols, 23)),
          result(canaries(c.result_size)),
          result2(canaries(c.result2_size)),
          over_a_(result_over_a) {}

    // The call through the library's export, as the test program links or loads it.
    void call_directly(const shaped_call &c) {
        status = lib::matrix(c.op, a.data(), c.a_rows, c.a_cols, b_data(), c.b_rows, c.b_cols, result_data(),
                             result2_data(), &swaps);
    }

    // The ten arguments of the same call as machine words of the thunk's width.
    template <class word>
    void arguments(const shaped_call &c, word (&args)[10]) {
        const word values[10] = {static_cast<word>(c.op), as_word<word>(a.data()), c.a_rows, c.a_cols,
                                 as_word<word>(b_data()), c.b_rows, c.b_cols, as_word<word>(result_data()),
                                 as_word<word>(result2_data()), as_word<word>(&swaps)};
        for (int k = 0; k < 10; ++k) {
            args[k] = values[k];
        }
    }

private:
    template <class word>
    static word as_word(const void *p) {
        return static_cast<word>(reinterpret_cast<uintptr_t>(p));
    }
    const double *b_data() const { return b.empty() ? nullptr : b.data(); }
    double *result_data() { return over_a_ ? a.data() : result.data(); }
    double *result2_data() { return result2.empty() ? nullptr : result2.data(); }

    bool over_a_;
};

}  // namespace testing_support

#endif
