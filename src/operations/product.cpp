// SPDX-License-Identifier: MIT
// '*': the matrix product, through scratch space when the result is one of the operands.
#include "kernels/kernels.h"
#include "values.h"
#include "operations/operations.h"
#include "scratch.h"

DORVANE_NAMESPACE_BEGIN

int32_t multiply(const call_args &args) {
    if (int32_t status = check_two_operands(args)) {
        return status;
    }
    // A result that is an operand goes to scratch first, whose request has its own guard.
    const bool in_place = args.result == args.a || args.result == args.b;
    if (!in_place && !addressable(args.a_rows, args.b_cols)) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (args.b_rows != args.a_cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    const size_t m = args.a_rows;
    const size_t n = args.a_cols;
    const size_t p = args.b_cols;
    if (!in_place) {
        kernels::multiply(m, n, p, args.a, args.b, args.result);
        return MATRIX_OK;
    }
    scratch_buffer product;
    if (!product.allocate(m, p)) {
        return MATRIX_NO_MEMORY;
    }
    kernels::multiply(m, n, p, args.a, args.b, product.data());
    copy_entries(args.result, product.data(), m * p);
    return MATRIX_OK;
}

DORVANE_NAMESPACE_END
