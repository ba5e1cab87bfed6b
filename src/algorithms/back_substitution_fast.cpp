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

// On a team, the columns are split among threads in ranges of whole strips, each thread staging
// its strips in a staging area of its own in the spare room; a part takes at least this many
// multiply-adds (docs/parallel.md). Each column is solved by one thread, as alone.
constexpr uint64_t kLeastSolvePart = uint64_t{4} << 20;

struct solve_work {
    const double *u;
    double *x;
    size_t n;
    double *spare;
    size_t parts;
};

void solve_part(const void *work, size_t index) {
    const solve_work &w = *static_cast<const solve_work *>(work);
    const item_range columns = split_range(w.n, w.parts, index, kernels::kSolveStripColumns);
    if (columns.begin < columns.end) {
        kernels::solve_upper(w.n, columns.end - columns.begin, w.u, w.n, true, w.x + columns.begin, w.n, 0,
                             w.spare + index * w.n * kernels::kSolveStripColumns);
    }
}

}  // namespace

// The zero test depends on U alone, so it is made first: the column-by-column solution would stop
// while solving column 0, at the last row whose divisor is zero, after solving the rows below it
// in that column; that much is done, and no more.
int32_t back_substitute(double *u, double *x, size_t n, const team *crew) {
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
    double *spare = &u[n * (n + 1) / 2];
    // The staging areas that the spare room (n (n - 1) / 2 doubles) holds, and the strips.
    const size_t areas = (n - 1) / (2 * kernels::kSolveStripColumns);
    const size_t strips = (n + kernels::kSolveStripColumns - 1) / kernels::kSolveStripColumns;
    size_t parts = parts_of(crew, uint64_t{n} * n / 2 * n, kLeastSolvePart);
    parts = parts < areas ? parts : areas;
    parts = parts < strips ? parts : strips;
    if (parts < 2) {
        kernels::solve_upper(n, n, u, n, true, x, n, 0, spare);
        return MATRIX_OK;
    }
    const solve_work work{u, x, n, spare, parts};
    crew->run(parts, solve_part, &work);
    return MATRIX_OK;
}

}  // namespace fast
DORVANE_NAMESPACE_END
