// SPDX-License-Identifier: MIT
// 'x': transpose of a square matrix, in place or into another buffer.
#include "kernels/kernels.h"
#include "operations/operations.h"

DORVANE_NAMESPACE_BEGIN

int32_t transpose(const call_args &args) {
    if (!one_operand_given(args)) {
        return MATRIX_BAD_ARGUMENT;
    }
    const operand input = given_operand(args);
    // A matrix with no rows or columns, or one too large to address, is a bad argument; this is
    // checked before the shape, so a 0 x 3 operand never reports a mismatch.
    if (input.rows == 0 || input.cols == 0 || !addressable(input.rows, input.cols)) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (input.rows != input.cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    // Only the very same buffer takes the in-place swap.
    if (args.result == input.data) {
        kernels::transpose_in_place(input.rows, args.result);
    } else {
        kernels::transpose_copy(input.rows, input.data, args.result);
    }
    return MATRIX_OK;
}

DORVANE_NAMESPACE_END
