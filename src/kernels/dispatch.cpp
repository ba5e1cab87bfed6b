// SPDX-License-Identifier: MIT
// Which level's kernels run: the CPU's level (the machine's word, machine.h) picks one read-only
// table of kernel pointers (contract.h), and each plain-named kernel below calls through it: it
// checks its precondition (in the test builds), picks the level of the call by its rule, and
// passes the source of the caches this build blocks for to the kernels whose blocking follows
// them. The rules:
//   active()                     the level of this call (active_isa())
//   baseline_below(x, k)         below k (by x) the baseline of the build, not worth asking the
//                                CPU for (SSE2 on x86, generic elsewhere; lower where this call
//                                runs lower)
//   straightforward_below(x, k)  below k the straightforward loops, which gain nothing from blocks
// The straightforward build runs the straightforward loops alone and links no other level.
#include "kernels/kernels.h"
#include "kernels/machine.h"
#if DORVANE_BUILD_LEVEL_CAP
#include "seams.h"
#endif

DORVANE_NAMESPACE_BEGIN
namespace kernels {

namespace {

const table &at(isa level) {
#if DORVANE_BUILD_STRAIGHTFORWARD
    (void)level;
    return levels::straightforward_level;
#else
    return *levels::level_tables[static_cast<int>(level)];
#endif
}

// The level for element-wise work too short to repay looking up the CPU's: the baseline of the
// build (SSE2 on x86, the generic level elsewhere), or lower where this call must run lower.
isa small_isa() {
    if (build::kStraightforward) {
        return isa::straightforward;
    }
#if defined(DORVANE_X86)
    const isa baseline = isa::sse2;
#else
    const isa baseline = isa::generic;
#endif
#if DORVANE_BUILD_LEVEL_CAP
    return level_cap() < baseline ? level_cap() : baseline;
#else
    return baseline;
#endif
}

isa baseline_below(size_t count, size_t threshold) {
    return count < threshold ? small_isa() : active_isa();
}

isa straightforward_below(size_t count, size_t threshold) {
    return count < threshold ? isa::straightforward : active_isa();
}

isa active() {
    return active_isa();
}

}  // namespace

isa active_isa() {
    if (build::kStraightforward) {
        return isa::straightforward;
    }
    const isa level = cpu_isa();
#if DORVANE_BUILD_LEVEL_CAP
    return level_cap() < level ? level_cap() : level;
#else
    return level;
#endif
}

const table &active_table() {
    return at(active_isa());
}

void add(size_t n, const double *a, const double *b, double *out) {
    at(baseline_below(n, 64)).add(n, a, b, out);
}

void subtract(size_t n, const double *a, const double *b, double *out) {
    at(baseline_below(n, 64)).subtract(n, a, b, out);
}

void scale(size_t n, double s, const double *x, double *out) {
    at(baseline_below(n, 64)).scale(n, s, x, out);
}

void multiply(size_t m, size_t n, size_t p, const double *a, const double *b, double *c) {
    DORVANE_KERNEL_EXPECTS(m != 0 && n != 0 && p != 0);
    at(active()).multiply(m, n, p, a, b, c, current_caches);
}

void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb, double *c, size_t ldc) {
    DORVANE_KERNEL_EXPECTS(m == 0 || n == 0 || p == 0 || (lda >= n && ldb >= p && ldc >= p));
    at(active()).multiply_add(m, n, p, a, lda, b, ldb, c, ldc, current_caches);
}

void multiply_add_deep(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb, double *c,
                       size_t ldc) {
    DORVANE_KERNEL_EXPECTS(m == 0 || n == 0 || p == 0 || (lda >= n && ldb >= p && ldc >= p));
    at(active()).multiply_add_deep(m, n, p, a, lda, b, ldb, c, ldc, current_caches);
}

void multiply_into(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb, double *c,
                   size_t ldc) {
    DORVANE_KERNEL_EXPECTS(m == 0 || p == 0 || (ldc >= p && (n == 0 || (lda >= n && ldb >= p))));
    at(active()).multiply_into(m, n, p, a, lda, b, ldb, c, ldc, current_caches);
}

void multiply_into_deep(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                        double *c, size_t ldc) {
    DORVANE_KERNEL_EXPECTS(m == 0 || p == 0 || (ldc >= p && (n == 0 || (lda >= n && ldb >= p))));
    at(active()).multiply_into_deep(m, n, p, a, lda, b, ldb, c, ldc, current_caches);
}

void transpose_copy(size_t n, const double *src, double *dst) {
    DORVANE_KERNEL_EXPECTS(src != dst || n == 0);
    at(straightforward_below(n, 8)).transpose_copy(n, src, dst);
}

void transpose_in_place(size_t n, double *m) {
    at(straightforward_below(n, 32)).transpose_in_place(n, m);
}

void add_scaled_row(size_t n, double f, const double *src, double *dst) {
    at(active()).add_scaled_row(n, f, src, dst);
}

void divide_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x, size_t ldx) {
    DORVANE_KERNEL_EXPECTS(rows == 0 || count == 0 || (lda >= count && ldu >= count && ldx >= count));
    at(active()).divide_rows(rows, count, a, lda, u, ldu, x, ldx);
}

void row_factors(size_t count, const double *pivots, const double *x, double *f) {
    at(active()).row_factors(count, pivots, x, f);
}

void eliminate_below(size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                     first_column first, size_t *largest) {
    DORVANE_KERNEL_EXPECTS((rows == 0 || ld >= width) && (largest == nullptr || (rows >= 1 && width >= 2)));
    at(active()).eliminate_below(rows, width, p, pivot, below, ld, first, largest);
}

void factors_and_residues(size_t count, const double *pivots, double *x, double *f) {
    at(active()).factors_and_residues(count, pivots, x, f);
}

void solve_upper(size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                 double *y) {
    DORVANE_KERNEL_EXPECTS((n == 0 || p == 0 || (ldu >= n && ldx >= p && x != u)) &&
                           (split >= n || p == 0 || (y != nullptr && y != x)));
    at(active()).solve_upper(n, p, u, ldu, packed, x, ldx, split, y, current_caches);
}

}  // namespace kernels
DORVANE_NAMESPACE_END
