// SPDX-License-Identifier: MIT
// The algorithms behind the operations, on raw buffers. Each fast algorithm gives the bits of its
// straightforward counterpart, which reads like the documented sequence (dorvane.h);
// build::kStraightforward says which of the two an operation runs. Each family has its
// straightforward algorithm in <family>_straightforward.cpp (namespace straightforward) and its
// fast one beside it (namespace fast): elimination, back substitution, factorization, householder.
#ifndef DORVANE_ALGORITHMS_H
#define DORVANE_ALGORITHMS_H

#include <stddef.h>
#include <stdint.h>

#include "build.h"
#include "team.h"

DORVANE_NAMESPACE_BEGIN

// The rows that pivoting and elimination work on: the order-n matrix in `mat`, its companion of
// n rows by `companion_cols` columns (none when null or 0 columns), and the exchange counter
// (none when null), and the team of threads the updates may be split over (none when null). Built
// by name: pivoted_rows::of(mat, n), then .with_companion(c, cols), .counting(&swaps) and
// .on(crew) where they are given.
struct pivoted_rows {
    double *mat;
    size_t n;
    double *companion;
    size_t companion_cols;
    int32_t *swaps;
    const team *crew;

    // The order-n matrix in mat alone: no companion, no counter, no team.
    static pivoted_rows of(double *mat, size_t n) { return {mat, n, nullptr, 0, nullptr, nullptr}; }
    // The same rows, their updates split over `threads` where that pays.
    pivoted_rows on(const team *threads) const {
        pivoted_rows rows = *this;
        rows.crew = threads;
        return rows;
    }
    // The same rows with a companion of `cols` columns in c.
    pivoted_rows with_companion(double *c, size_t cols) const {
        pivoted_rows rows = *this;
        rows.companion = c;
        rows.companion_cols = cols;
        return rows;
    }
    // The same rows with their exchanges added to *counter.
    pivoted_rows counting(int32_t *counter) const {
        pivoted_rows rows = *this;
        rows.swaps = counter;
        return rows;
    }
};

// Partial pivoting of column `col` of the order-n matrix of `rows`: exchanges row `col` with the
// first row at or below it whose entry in column `col` has the largest magnitude, together with
// the same rows of the companion (when there is one). Sets *exchanged and returns MATRIX_OK, or
// returns MATRIX_NO_MEMORY, having changed nothing, when its scratch copy of the candidates is
// refused. The counter is not touched (pivot_step counts). `found`, when not null, is that row's
// offset below `col`, already found by the walk that last changed the column
// (kernels::eliminate_below): the scratch is still requested, as for every column, but the
// candidates are not searched again.
int32_t pivot_rows(const pivoted_rows &rows, size_t col, bool *exchanged, const size_t *found = nullptr);

// The pivot search: the offset of the first of `count` entries (row stride ld) whose magnitude is
// greater than that of every entry before it (a NaN is never greater).
size_t largest_entry(const double *column, size_t ld, size_t count);

// pivot_rows on column col of `rows`, the exchange added to the counter. A refused step changes
// nothing and counts nothing.
int32_t pivot_step(const pivoted_rows &rows, size_t col, const size_t *found = nullptr);

// The Householder reduction's reflection vector of step k: v(i) = +0.0 for i < k, then column k
// of the m-row matrix r (row stride ld) from row k down, with sqrt(sigma) added to v(k), sigma
// the sum of the squares of that column part; *s = v . v, summed over i = k .. m-1. (A double
// returned by value would pass through the x87 stack on 32-bit x86.)
void reflection_vector(size_t m, size_t k, const double *r, size_t ld, double *v, double *s);

// Where the Householder reduction of an m x n matrix (n <= m) goes: Q (m x m) to q, R (m x n) to
// r; v is room for one reflection vector (m values).
struct householder_outputs {
    size_t m;
    size_t n;
    double *q;
    double *r;
    double *v;
};

namespace straightforward {

// Elimination with partial pivoting, step by step, each combination applied at once. Returns
// MATRIX_NO_MEMORY when a pivot step is refused, with the work of the steps before it done.
int32_t eliminate(const pivoted_rows &rows);

// Back substitution of the order-n upper triangle u into every column of x, column by column,
// each divisor tested where it is used (MATRIX_ZERO_DIVISOR, x partly solved).
int32_t back_substitute(const double *u, double *x, size_t n);

// The factorization's rows `first` .. n-1 as defined, row by row, rows before `first` complete
// in r (r may be a itself).
int32_t factorize(size_t n, size_t first, const double *a, double *r);

// The Householder reduction's steps `first` .. n-1 of the m x n matrix in out.r, each reflector
// formed in full in out.q and applied by nested products; for first >= 1, p (m x m) and out.q
// both hold the running product of the reflectors on entry. Q ends in out.q.
int32_t reduce(const householder_outputs &out, size_t first, double *p);

}  // namespace straightforward

namespace fast {

// What the caller allows the blocked elimination to leave below the diagonal: the residues, as
// the straightforward elimination does, or, for a caller that reads only the upper triangle (the
// determinant), whatever it kept there (its factors, in deeper panels; docs/elimination.md).
// Residues are always allowed: with scratch the elimination may still leave them (eliminate()).
enum class lower_part { residues, scratch };

// What the caller says of the companion: nothing, or that it is the identity (the inverse's), which
// the elimination may then keep with its columns in another order while it runs (and puts back).
enum class companion_form { given, identity };

// Blocked elimination with delayed updates; the bits, the exchanges and the state left by a
// refused pivot step are those of straightforward::eliminate, below the diagonal too unless
// `lower` is scratch.
int32_t eliminate(const pivoted_rows &rows, lower_part lower = lower_part::residues,
                  companion_form companion = companion_form::given);

// Back substitution of all columns at once; the bits and the partial state of a zero divisor
// are those of straightforward::back_substitute. u is scratch space beside its upper triangle,
// which is read: once solved, u holds no triangle the caller may read.
int32_t back_substitute(double *u, double *x, size_t n, const team *crew = nullptr);

// The factorization a block of rows at a time, in a tile on the stack; the bits and the partial
// state of a zero divisor are those of straightforward::factorize.
int32_t factorize(size_t n, const double *a, double *r);

// The Householder reduction of the m x n operand (n >= 1) into out.q (Q) and out.r (R), with the
// scratch buffers w0 and w1 (m x (n + m) each); the bits are those of straightforward::reduce.
int32_t reduce(const householder_outputs &out, const double *operand, double *w0, double *w1);

}  // namespace fast
DORVANE_NAMESPACE_END

#endif
