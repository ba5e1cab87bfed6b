// SPDX-License-Identifier: MIT
// 'f': Doolittle factorization without pivoting, L and U packed into one buffer, no heap.
#include "algorithms/algorithms.h"
#include "operations/operations.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN

int32_t factorize(const call_args &args) {
    if (!one_operand_given(args)) {
        return MATRIX_BAD_ARGUMENT;
    }
    const operand input = given_operand(args);
    if (input.rows == 0 || input.cols == 0 || !addressable(input.rows, input.cols)) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (is_zero(input.data[0])) {
        return MATRIX_ZERO_LEADING;
    }
    if (input.rows != input.cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    if (build::kStraightforward) {
        return straightforward::factorize(input.rows, 0, input.data, args.result);
    }
    return fast::factorize(input.rows, input.data, args.result);
}

DORVANE_NAMESPACE_END
