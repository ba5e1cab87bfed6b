// SPDX-License-Identifier: MIT
// '*': the matrix product, through scratch space when the result is one of the operands.
#include "kernels/kernels.h"
#include "values.h"
#include "operations/operations.h"
#include "scratch.h"

DORVANE_NAMESPACE_BEGIN
namespace {

// On a team, the rows of the result are split among threads: each element's sum stays whole in
// one part, so the bits do not change. A part takes at least this many multiply-adds (about a
// millisecond), enough to pay for a thread's start and join (docs/parallel.md).
constexpr uint64_t kLeastProductPart = uint64_t{40} << 20;
// Parts start at a multiple of this many rows.
constexpr size_t kRowGrain = 8;

struct product_work {
    size_t m, n, p;
    const double *a;
    const double *b;
    double *c;
    size_t parts;
};

void product_part(const void *work, size_t index) {
    const product_work &w = *static_cast<const product_work *>(work);
    const item_range rows = split_range(w.m, w.parts, index, kRowGrain);
    if (rows.begin < rows.end) {
        kernels::multiply(rows.end - rows.begin, w.n, w.p, w.a + rows.begin * w.n, w.b, w.c + rows.begin * w.p);
    }
}

// c (m x p) = a (m x n) * b (n x p), on the call's team where it pays.
void product(const call_args &args, size_t m, size_t n, size_t p, double *c) {
    const size_t parts = parts_for(args, volume(m, n, p), kLeastProductPart);
    if (parts == 1 || m < 2 * kRowGrain) {
        kernels::multiply(m, n, p, args.a, args.b, c);
        return;
    }
    const product_work work{m, n, p, args.a, args.b, c, parts};
    args.crew->run(parts, product_part, &work);
}

}  // namespace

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
        product(args, m, n, p, args.result);
        return MATRIX_OK;
    }
    scratch_buffer scratch;
    if (!scratch.allocate(m, p)) {
        return MATRIX_NO_MEMORY;
    }
    product(args, m, n, p, scratch.data());
    copy_entries(args.result, scratch.data(), m * p);
    return MATRIX_OK;
}

DORVANE_NAMESPACE_END
