// SPDX-License-Identifier: MIT
// Arithmetic kernels on raw arrays. They know nothing of statuses or of the argument
// conventions; each computes exactly the documented sequence of rounded operations.
//
// Every kernel exists once per instruction-set level: a read-only table of kernel pointers per
// level (levels.h), and the plain names below, which take the table of the level that this call
// runs at (dispatch.cpp). Faster levels only spread independent elements across SIMD lanes and
// reorder memory traffic (blocking, packing); each element still receives the same rounded
// operations, in the same order, as in the portable loops.
//
// Preconditions are stated with each kernel; the test builds of the library check them
// (DORVANE_KERNEL_EXPECTS), the shipped library trusts its callers.
#ifndef DORVANE_KERNELS_H
#define DORVANE_KERNELS_H

#include <stddef.h>

#include "build.h"

namespace dorvane {
namespace kernels {

// Instruction-set levels, in increasing order: each level's CPU runs every level below it. The
// generic level runs everywhere (the compiler's own vectors); the others are x86's.
enum class isa : int { portable = 0, generic = 1, sse2 = 2, avx2 = 3, avx512 = 4 };

// The highest level that this CPU and operating system run. Asked of the CPU once per process
// (the answer never changes) and kept in one word that every thread may compute and store.
isa cpu_isa();

// The level that the kernels of this call use: cpu_isa(); portable in the straightforward
// build; lowered by the calling thread's cap in the build that tests every level.
isa active_isa();

// Only in the build that tests every level, defined by that build's own source: the highest
// level that the calling thread may use.
isa level_cap();

// out[k] = a[k] + b[k] (resp. a[k] - b[k], s * x[k]) for k = 0 .. n-1 in order. out may be a
// and/or b (resp. x): each element is read before its own result is stored.
void add(size_t n, const double *a, const double *b, double *out);
void subtract(size_t n, const double *a, const double *b, double *out);
void scale(size_t n, double s, const double *x, double *out);

// c (m x p) = a (m x n) * b (n x p); element (i, j) summed from +0.0 over k = 0 .. n-1 in
// ascending order, each product and sum rounded. Requires m, n, p >= 1; c must not overlap a or b.
void multiply(size_t m, size_t n, size_t p, const double *a, const double *b, double *c);

// The product's update step on strided views (row strides lda, ldb, ldc, in elements): for every
// element, c(i, j) = c(i, j) + a(i, k) * b(k, j) for k = 0 .. n-1 in ascending order, the
// product rounded, then the sum rounded. c holds the running sums on entry: a sum continued over
// several calls with consecutive k ranges gives the same bits as one call over the whole range,
// and a c of +0.0 gives the product. Any of m, n, p may be 0 (nothing happens); lda >= n,
// ldb >= p and ldc >= p when they are used; c must not overlap a or b.
void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b,
                  size_t ldb, double *c, size_t ldc);

// dst = transpose of the n x n matrix src (distinct buffers); transpose_in_place exchanges
// (i, k) with (k, i) for every k > i. Values move bit for bit.
void transpose_copy(size_t n, const double *src, double *dst);
void transpose_in_place(size_t n, double *m);

// dst[j] = dst[j] + src[j] * f for j = 0 .. n-1: the product rounded, then the sum rounded.
// dst may not overlap src unless it is src.
void add_scaled_row(size_t n, double f, const double *src, double *dst);

// The factorization's forward step on a chunk of `count` columns of `rows` rows: in each row t
// (x at x + t * ldx, its operand at a + t * lda), for i = 0 .. count-1 in order, x[i] = (a[i] -
// x[i]) / u(i, i), then x[j] = x[j] + u(i, j) * x[i] for j = i+1 .. count-1 (as add_scaled_row),
// u(i, j) at u + i * ldu + j. Only u's upper triangle is read; x must overlap neither a nor u.
void divide_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x,
                 size_t ldx);

// One step of elimination on a block of rows below a pivot row, all of row stride ld >= width:
// for every row t, f = -(below(t, 0) / p), then below(t, j) = below(t, j) + pivot[j] * f (the
// product rounded, then the sum) for j = 0 .. width-1, or for j = 1 .. width-1 when
// `keep_first` is set, which leaves column 0 holding the value that the factor came from.
// When `largest` is not null (then rows >= 1 and width >= 2), the walk over the rows also makes
// the next step's pivot search on their new column 1: *largest = the first t whose
// |below(t, 1)| is greater than that of every t before it (starting from t = 0; a NaN is never
// greater), as pivot_rows would find it.
void eliminate_below(size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                     bool keep_first, size_t *largest);

// The factors of one row over consecutive steps: f[s] = -(x[s] / pivots[s]) for s = 0 ..
// count-1, the quotient rounded, then negated.
void row_factors(size_t count, const double *pivots, const double *x, double *f);

// The factors of one row over consecutive steps, and the residues they leave: for s = 0 ..
// count-1, f[s] = -(x[s] / pivots[s]) (the quotient rounded, then negated), then x[s] = x[s] +
// pivots[s] * f[s] (the product rounded, then the sum).
void factors_and_residues(size_t count, const double *pivots, double *x, double *f);

// Back substitution with the upper triangle of the n x n matrix u (row stride ldu) in every
// column of the n x p matrix x (row stride ldx), in place: for each column c and each row i from
// n-1 down to 0, sum = u(i, j) * x(j, c) + sum from +0.0 over j = i+1 .. n-1 ascending (the x(j, c)
// already solved), then x(i, c) = (x(i, c) - sum) / u(i, i). Nothing below the diagonal of u is
// read and no divisor is tested. x must not overlap u.
// Rows split .. n-1 of x are staged in y (row j at y + (j - split) * ldy, p values each): the
// kernel copies them there first, reads them from there, and stores each solved row both in x and
// in y. Staging changes no value; it gives the rows that every later row reads a stride of the
// caller's choice (the rows of x may lie a power of two apart and then share a few cache sets).
// split = n stages nothing and y is not used. y must overlap neither x nor what is read of u.
void solve_upper(size_t n, size_t p, const double *u, size_t ldu, double *x, size_t ldx, size_t split, double *y,
                 size_t ldy);

// The kernels of one level, with the signatures above.
struct table {
    void (*add)(size_t n, const double *a, const double *b, double *out);
    void (*subtract)(size_t n, const double *a, const double *b, double *out);
    void (*scale)(size_t n, double s, const double *x, double *out);
    void (*multiply)(size_t m, size_t n, size_t p, const double *a, const double *b, double *c);
    void (*multiply_add)(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b,
                         size_t ldb, double *c, size_t ldc);
    void (*transpose_copy)(size_t n, const double *src, double *dst);
    void (*transpose_in_place)(size_t n, double *m);
    void (*add_scaled_row)(size_t n, double f, const double *src, double *dst);
    void (*divide_rows)(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu,
                        double *x, size_t ldx);
    void (*eliminate_below)(size_t rows, size_t width, double p, const double *pivot, double *below,
                            size_t ld, bool keep_first, size_t *largest);
    void (*row_factors)(size_t count, const double *pivots, const double *x, double *f);
    void (*factors_and_residues)(size_t count, const double *pivots, double *x, double *f);
    void (*solve_upper)(size_t n, size_t p, const double *u, size_t ldu, double *x, size_t ldx, size_t split,
                        double *y, size_t ldy);
};

}  // namespace kernels
}  // namespace dorvane

// A kernel's precondition, checked in the test builds (a failed check aborts), assumed in the
// shipped library.
#if DORVANE_BUILD_CHECKS
#include <stdlib.h>
#define DORVANE_KERNEL_EXPECTS(condition) ((condition) ? (void)0 : abort())
#else
#define DORVANE_KERNEL_EXPECTS(condition) ((void)0)
#endif

#endif
