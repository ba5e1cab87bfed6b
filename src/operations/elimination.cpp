// SPDX-License-Identifier: MIT
// Row pivoting ('v'), elimination ('t'), determinant ('d') and inverse ('i'): their checks and
// contracts. The elimination and the back substitution themselves are in algorithms/.
#include "algorithms/algorithms.h"
#include "operations/operations.h"
#include "scratch.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace {

// Checks and copies shared by 'v' and 't'; afterwards all work happens in result and result2.
int32_t prepare_rows(const call_args &args) {
    if (args.a == nullptr || args.result == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (args.b != nullptr && args.result2 == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (!addressable(args.a_rows, args.a_cols) || (args.b != nullptr && !addressable(args.b_rows, args.b_cols))) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (args.a_rows != args.a_cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    if (args.b != nullptr && args.b_rows != args.a_rows) {
        return MATRIX_SHAPE_MISMATCH;
    }
    const size_t n = args.a_rows;
    copy_entries(args.result, args.a, n * n);
    if (args.b != nullptr) {
        copy_entries(args.result2, args.b, n * args.b_cols);
    }
    return MATRIX_OK;
}

// What 'v' and 't' work on: result, with result2 as companion when b is given.
pivoted_rows rows_of(const call_args &args) {
    const pivoted_rows rows = pivoted_rows::of(args.result, args.a_rows).counting(args.swaps).on(args.crew);
    return args.b != nullptr ? rows.with_companion(args.result2, args.b_cols) : rows;
}

// The elimination of `rows`, the straightforward build's loops or the fast blocked form; `lower`
// says what the fast form may leave below the diagonal, `companion` what it may assume of the
// companion.
int32_t eliminate_rows(const pivoted_rows &rows, fast::lower_part lower = fast::lower_part::residues,
                       fast::companion_form companion = fast::companion_form::given) {
    return build::kStraightforward ? straightforward::eliminate(rows) : fast::eliminate(rows, lower, companion);
}

}  // namespace

// A refused pivot step ends the operation with MATRIX_NO_MEMORY: result, result2 and *swaps then
// hold the work of the steps before it.
int32_t pivot(const call_args &args) {
    if (int32_t status = prepare_rows(args)) {
        return status;
    }
    const pivoted_rows rows = rows_of(args);
    for (size_t col = 0; col < rows.n; ++col) {
        if (pivot_step(rows, col) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
    }
    return MATRIX_OK;
}

int32_t triangularize(const call_args &args) {
    if (int32_t status = prepare_rows(args)) {
        return status;
    }
    return eliminate_rows(rows_of(args));
}

int32_t determinant(const call_args &args) {
    if (!one_operand_given(args)) {
        return MATRIX_BAD_ARGUMENT;
    }
    const operand input = given_operand(args);
    if (input.rows == 0 || input.cols == 0) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (input.rows != input.cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    const uint32_t n = input.rows;
    scratch_buffer triangle;
    if (!triangle.allocate(n, n)) {
        return MATRIX_NO_MEMORY;
    }
    int32_t exchanges = 0;
    const double *u = triangle.data();
    // The elimination of 't' on the copy; only its diagonal is read, so the fast elimination may
    // keep its factors below it. An elimination cut short by a refused pivot step leaves no
    // determinant: report it, write nothing.
    copy_entries(triangle.data(), input.data, static_cast<size_t>(n) * n);
    const pivoted_rows rows = pivoted_rows::of(triangle.data(), n).counting(&exchanges).on(args.crew);
    if (eliminate_rows(rows, fast::lower_part::scratch) == MATRIX_NO_MEMORY) {
        return MATRIX_NO_MEMORY;
    }
    args.result[0] = (exchanges & 1) != 0 ? -u[0] : u[0];
    for (size_t k = 1; k < n; ++k) {
        args.result[0] = args.result[0] * u[k * (n + 1)];
    }
    return MATRIX_OK;
}

int32_t invert(const call_args &args) {
    if (args.a == nullptr && args.b == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (args.result == nullptr) {
        return MATRIX_BAD_ARGUMENT;
    }
    const operand input = b_before_a(args);
    if (input.rows != input.cols) {
        return MATRIX_SHAPE_MISMATCH;
    }
    const uint32_t n = input.rows;
    scratch_buffer work;
    if (!work.allocate(n, n)) {
        return MATRIX_NO_MEMORY;
    }
    // The elimination of 't' on a copy of the operand in u, with the identity as its companion in
    // result, where the back substitution then solves every column. A refused pivot step ends the
    // inverse too, and result then takes the partial elimination.
    double *u = work.data();
    double *x = args.result;
    copy_entries(u, input.data, static_cast<size_t>(n) * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            x[i * n + j] = i == j ? 1.0 : 0.0;
        }
    }
    const pivoted_rows rows = pivoted_rows::of(u, n).with_companion(x, n).on(args.crew);
    if (eliminate_rows(rows, fast::lower_part::residues, fast::companion_form::identity) == MATRIX_NO_MEMORY) {
        copy_entries(x, u, static_cast<size_t>(n) * n);
        return MATRIX_NO_MEMORY;
    }
    return build::kStraightforward ? straightforward::back_substitute(u, x, n) : fast::back_substitute(u, x, n, args.crew);
}

DORVANE_NAMESPACE_END
