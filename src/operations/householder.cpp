// SPDX-License-Identifier: MIT
// 'h': Householder reduction A = Q R, into result (Q, m x m) and result2 (R, m x n).
#include "algorithms/algorithms.h"
#include "kernels/machine.h"
#include "operations/operations.h"
#include "scratch.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN

int32_t householder(const call_args &args) {
    if (args.a == nullptr && args.b == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (args.result == nullptr || args.result2 == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    const operand input = b_before_a(args);
    if (input.cols > input.rows) {
        return MATRIX_SHAPE_MISMATCH;
    }
    const size_t m = input.rows;
    const size_t n = input.cols;
    // The fast reduction passes over the blocks of each reflector whose effect is known bit for
    // bit under the default arithmetic only (a sum from +0.0 never becomes -0.0 when rounding to
    // nearest without flushing); under any other the straightforward reduction runs.
    const bool fast = !build::kStraightforward && n != 0 && kernels::default_arithmetic();
    scratch_buffer running;
    scratch_buffer vector;
    householder_outputs out{};
    out.m = m;
    out.n = n;
    out.q = args.result;
    out.r = args.result2;
    if (fast) {
        // The fast path's two buffers of m x (n + m); the straightforward path's P fits in either.
        scratch_buffer spare;
        if (!running.allocate(m, static_cast<uint64_t>(m) + n) || !vector.allocate(m, 1) ||
            !spare.allocate(m, static_cast<uint64_t>(m) + n)) {
            return MATRIX_NO_MEMORY;
        }
        out.v = vector.data();
        return fast::reduce(out, input.data, running.data(), spare.data());
    }
    if (!running.allocate(m, m) || !vector.allocate(m, 1)) {
        return MATRIX_NO_MEMORY;
    }
    out.v = vector.data();
    copy_entries(args.result2, input.data, m * n);
    return straightforward::reduce(out, 0, running.data());
}

DORVANE_NAMESPACE_END
