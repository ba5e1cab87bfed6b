// SPDX-License-Identifier: MIT
// The kernels, each listed once: its contract, then its entry
//
//   DORVANE_KERNEL(name, (parameters))
//   DORVANE_KERNEL_WITH_CACHES(name, (parameters))   a kernel whose blocking follows the caches:
//                                                    its level's function takes them last
//
// From this list come the slots of the `table` type (contract.h) and each level's table
// (level_table.h). The algorithms call the plain names (kernels.h), defined in dispatch.cpp, which
// checks each kernel's precondition in the test builds and picks the level of the call. A new
// kernel is one entry here, its plain name in dispatch.cpp, and one function of
// that name in each level's namespace (most of them in a shared body, *_body.h).
//
// No include guard: the includer defines both macros, includes this file, and undefines them.
// Preconditions are stated with each kernel; faster levels only spread independent elements
// across SIMD lanes and reorder memory traffic (blocking, packing): each element still receives
// the same rounded operations, in the same order, as in the straightforward loops.

// out[k] = a[k] + b[k] (resp. a[k] - b[k], s * x[k]) for k = 0 .. n-1 in order. out may be a
// and/or b (resp. x): each element is read before its own result is stored.
DORVANE_KERNEL(add, (size_t n, const double *a, const double *b, double *out))
DORVANE_KERNEL(subtract, (size_t n, const double *a, const double *b, double *out))
DORVANE_KERNEL(scale, (size_t n, double s, const double *x, double *out))

// c (m x p) = a (m x n) * b (n x p); element (i, j) summed from +0.0 over k = 0 .. n-1 in
// ascending order, each product and sum rounded. Requires m, n, p >= 1; c must not overlap a or b.
DORVANE_KERNEL_WITH_CACHES(multiply, (size_t m, size_t n, size_t p, const double *a, const double *b, double *c))

// The product's update step on strided views (row strides lda, ldb, ldc, in elements): for every
// element, c(i, j) = c(i, j) + a(i, k) * b(k, j) for k = 0 .. n-1 in ascending order, the
// product rounded, then the sum rounded. c holds the running sums on entry: a sum continued over
// several calls with consecutive k ranges gives the same bits as one call over the whole range,
// and a c of +0.0 gives the product. Any of m, n, p may be 0 (nothing happens); lda >= n,
// ldb >= p and ldc >= p when they are used; c must not overlap a or b.
DORVANE_KERNEL_WITH_CACHES(multiply_add, (size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb, double *c,
                size_t ldc))

// multiply_add, its blocks of b as deep as a product's (a stack area of the level's
// shape.product_stack_bytes(), not shape.update_stack_bytes()), so that each element of c is
// loaded and stored fewer times over the same k. For callers that know their thread's room
// holds that area beside their own. A b that is one packed block already (row stride
// shape.width, at most shape.width columns and shape.product_depth rows, the lanes of its last
// vector past p readable) is read where it lies: a caller that packs its b once, in such blocks,
// for many updates saves each update's own packing. The bits are the same either way.
DORVANE_KERNEL_WITH_CACHES(multiply_add_deep, (size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                double *c, size_t ldc))

// multiply_add (resp. multiply_add_deep) with every sum started from +0.0 instead of c's entry,
// which is only written: c = a * b on strided views, the bits of a c of +0.0 updated. n may be 0:
// c is then set to +0.0. Any of m, p may be 0 (nothing happens).
DORVANE_KERNEL_WITH_CACHES(multiply_into, (size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                double *c, size_t ldc))
DORVANE_KERNEL_WITH_CACHES(multiply_into_deep, (size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                double *c, size_t ldc))

// dst = transpose of the n x n matrix src (distinct buffers); transpose_in_place exchanges
// (i, k) with (k, i) for every k > i. Values move bit for bit. Below 8 rows (32 in place) the
// plain loops run.
DORVANE_KERNEL(transpose_copy, (size_t n, const double *src, double *dst))
DORVANE_KERNEL(transpose_in_place, (size_t n, double *m))

// dst[j] = dst[j] + src[j] * f for j = 0 .. n-1: the product rounded, then the sum rounded.
// dst may not overlap src unless it is src.
DORVANE_KERNEL(add_scaled_row, (size_t n, double f, const double *src, double *dst))

// The factorization's forward step on a chunk of `count` columns of `rows` rows: in each row t
// (x at x + t * ldx, its operand at a + t * lda), for i = 0 .. count-1 in order, x[i] = (a[i] -
// x[i]) / u(i, i), then x[j] = x[j] + u(i, j) * x[i] for j = i+1 .. count-1 (as add_scaled_row),
// u(i, j) at u + i * ldu + j. Only u's upper triangle is read; x must overlap neither a nor u.
DORVANE_KERNEL(divide_rows, (size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x,
                size_t ldx))

// One step of elimination on a block of rows below a pivot row, all of row stride ld >= width:
// for every row t, f = -(below(t, 0) / p), then below(t, j) = below(t, j) + pivot[j] * f (the
// product rounded, then the sum) for j = 0 .. width-1 when `first` is combined, or for j = 1 ..
// width-1, column 0 then left holding the value that the factor came from (kept) or set to f
// (factor; with width 1 the factors alone are stored).
// When `largest` is not null (then rows >= 1 and width >= 2), the walk over the rows also makes
// the next step's pivot search on their new column 1: *largest = the first t whose
// |below(t, 1)| is greater than that of every t before it (starting from t = 0; a NaN is never
// greater), as pivot_rows would find it.
DORVANE_KERNEL(eliminate_below, (size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                                 first_column first, size_t *largest))

// The factors of one row over consecutive steps: f[s] = -(x[s] / pivots[s]) for s = 0 ..
// count-1, the quotient rounded, then negated.
DORVANE_KERNEL(row_factors, (size_t count, const double *pivots, const double *x, double *f))

// The factors of one row over consecutive steps, and the residues they leave: for s = 0 ..
// count-1, f[s] = -(x[s] / pivots[s]) (the quotient rounded, then negated), then x[s] = x[s] +
// pivots[s] * f[s] (the product rounded, then the sum).
DORVANE_KERNEL(factors_and_residues, (size_t count, const double *pivots, double *x, double *f))

// Back substitution with the upper triangle of the n x n matrix u in every column of the n x p
// matrix x (row stride ldx), in place: for each column c and each row i from n-1 down to 0,
// sum = u(i, j) * x(j, c) + sum from +0.0 over j = i+1 .. n-1 ascending (the x(j, c) already
// solved), then x(i, c) = (x(i, c) - sum) / u(i, i). Nothing below the diagonal of u is read and
// no divisor is tested. x must not overlap u. u's rows are a row stride ldu apart, or `packed`:
// laid end to end, each from its diagonal (triangle_row, contract.h).
// Rows split .. n-1 of x are staged in y: the kernel solves its columns in strips of at most
// kSolveStripColumns, copies each strip's rows from split on into y first, end to end (row j of a
// strip of w columns at y + (j - split) * w), reads them from there, and stores each solved row
// both in x and in y; y holds (n - split) * kSolveStripColumns doubles. Staging changes no value:
// the rows that every later row reads then stream from one block instead of lying a row of x
// apart, in as many pages (and, for n a power of two, in a few cache sets). split = n stages
// nothing and y is not used. y must overlap neither x nor what is read of u.
DORVANE_KERNEL_WITH_CACHES(solve_upper, (size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x,
                                        size_t ldx, size_t split, double *y))
