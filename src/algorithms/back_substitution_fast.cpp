// SPDX-License-Identifier: MIT
// The inverse's back substitution, all columns at once, with the bits of the straightforward
// substitution, column by column (back_substitution_straightforward.cpp).
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "kernels/kernels.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace fast {
namespace {

// Moves count entries from src down to dst (dst < src; the ranges may overlap) in pieces no
// longer than the distance between them, so that no piece overlaps the place it is copied to.
void move_down(double *dst, const double *src, size_t count) {
    const size_t step = static_cast<size_t>(src - dst);
    for (size_t done = 0; done < count; done += step) {
        copy_entries(dst + done, src + done, count - done < step ? count - done : step);
    }
}

// Every row of the solution reads all the rows solved below it, a strip of columns at a time: the
// strip's rows are the data of the substitution, read n / 2 times each. In place they lie a row of
// x apart, each in a page of its own, and for n a power of two in a few cache sets; the kernel
// reads them far faster end to end (solve_upper, kernel_list.h). The room for that is u's: its
// upper triangle is packed first, the rows end to end from their diagonals, which leaves the last
// n (n - 1) / 2 entries free, room for the n rows of a strip of kSolveStripColumns from order
// 2 * kSolveStripColumns + 1 on. Small orders solve in place, their rows in the cache anyway:
// every order below 2 * kSolveStripColumns + kInPlaceMargin, the first orders with room included,
// for which packing u and staging the strips would buy nothing.
constexpr size_t kInPlaceMargin = 32;
constexpr size_t kStagedFrom = 2 * kernels::kSolveStripColumns + kInPlaceMargin;

}  // namespace

// The zero test depends on U alone, so it is made first: the column-by-column solution would stop
// while solving column 0, at the last row whose divisor is zero, after solving the rows below it
// in that column; that much is done, and no more.
int32_t back_substitute(double *u, double *x, size_t n) {
    for (size_t i = n; i-- > 0;) {
        if (is_zero(u[i * n + i])) {
            kernels::solve_upper(n - 1 - i, 1, &u[(i + 1) * (n + 1)], n, false, &x[(i + 1) * n], n, n - 1 - i,
                                 nullptr);
            return MATRIX_ZERO_DIVISOR;
        }
    }
    if (n < kStagedFrom) {
        kernels::solve_upper(n, n, u, n, false, x, n, n, nullptr);
        return MATRIX_OK;
    }
    for (size_t i = 1; i < n; ++i) {
        move_down(&u[i * n - i * (i - 1) / 2], &u[i * n + i], n - i);
    }
    kernels::solve_upper(n, n, u, n, true, x, n, 0, &u[n * (n + 1) / 2]);
    return MATRIX_OK;
}

}  // namespace fast
DORVANE_NAMESPACE_END
