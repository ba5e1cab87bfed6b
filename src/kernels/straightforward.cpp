// SPDX-License-Identifier: MIT
// The straightforward level: loops that read like their definitions. They are the reference that
// every faster level is tested against, and the level used where no other one runs.
#include "kernels/levels.h"

namespace dorvane {
namespace levels {
namespace straightforward {

constexpr shape kShape = shapes::straightforward;

namespace {

// Each k reads a[k] and b[k] before it writes out[k], so out may be the very array a or b.
void add(size_t n, const double *a, const double *b, double *out) {
    for (size_t k = 0; k < n; ++k) {
        out[k] = a[k] + b[k];
    }
}

void subtract(size_t n, const double *a, const double *b, double *out) {
    for (size_t k = 0; k < n; ++k) {
        out[k] = a[k] - b[k];
    }
}

void scale(size_t n, double s, const double *x, double *out) {
    for (size_t k = 0; k < n; ++k) {
        out[k] = s * x[k];
    }
}

// All three arrays are dense and row-major: a is m by n, b is n by p, c is m by p. Each entry sums
// its products from +0.0 in ascending k, one rounding per addition. For example, with n = 2 an
// entry is (0.0 + a0*b0) + a1*b1, and with n = 0 it is +0.0.
void multiply(size_t m, size_t n, size_t p, const double *a, const double *b, double *c, cache_source) {
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < p; ++j) {
            double s = 0.0;
            for (size_t k = 0; k < n; ++k) {
                s = s + a[i * n + k] * b[k * p + j];
            }
            c[i * p + j] = s;
        }
    }
}

void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b,
                  size_t ldb, double *c, size_t ldc, cache_source) {
    // Strided like multiply, but each sum starts from c's own entry, so with n = 0 the view c is
    // left unchanged.
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < p; ++j) {
            double s = c[i * ldc + j];
            for (size_t k = 0; k < n; ++k) {
                s = s + a[i * lda + k] * b[k * ldb + j];
            }
            c[i * ldc + j] = s;
        }
    }
}

// Nothing here is blocked: the deep update is the update.
void multiply_add_deep(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                       double *c, size_t ldc, cache_source machine) {
    multiply_add(m, n, p, a, lda, b, ldb, c, ldc, machine);
}

// The update of a view set to +0.0: the definition itself.
void multiply_into(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                   double *c, size_t ldc, cache_source machine) {
    // Zeroing first and then adding gives every entry the same +0.0 start as multiply's sum.
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < p; ++j) {
            c[i * ldc + j] = 0.0;
        }
    }
    multiply_add(m, n, p, a, lda, b, ldb, c, ldc, machine);
}

void multiply_into_deep(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                        double *c, size_t ldc, cache_source machine) {
    multiply_into(m, n, p, a, lda, b, ldb, c, ldc, machine);
}

void transpose_copy(size_t n, const double *src, double *dst) {
    // Moves one entry per call, taking src's row i to dst's column i.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            copy_entries(&dst[j * n + i], &src[i * n + j], 1);
        }
    }
}

void transpose_in_place(size_t n, double *m) {
    // Only pairs with k > i are exchanged, so each off-diagonal pair swaps exactly once and the
    // diagonal stays put. Running over both triangles would swap each pair back.
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = i + 1; k < n; ++k) {
            exchange_entries(&m[i * n + k], &m[k * n + i], 1);
        }
    }
}

void add_scaled_row(size_t n, double f, const double *src, double *dst) {
    for (size_t j = 0; j < n; ++j) {
        dst[j] = dst[j] + src[j] * f;
    }
}

void divide_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x,
                 size_t ldx) {
    // For each row, solves x·U = a − x0, where x0 is what x held on entry. Only u's upper triangle
    // is read. Worked example: count 2, x0 zero, u = [[2,1],[·,4]], a = [4,6]. Then x0 = 4/2 = 2,
    // row[1] becomes 2·1 = 2, and x1 = (6−2)/4 = 1.
    for (size_t t = 0; t < rows; ++t) {
        double *row = x + t * ldx;
        const double *operand = a + t * lda;
        for (size_t i = 0; i < count; ++i) {
            row[i] = (operand[i] - row[i]) / u[i * ldu + i];
            add_scaled_row(count - i - 1, row[i], u + i * ldu + i + 1, row + i + 1);
        }
    }
}

void eliminate_below(size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                     first_column first, size_t *largest) {
    double best = 0.0;
    // The factor f = -(row[0]/p) is taken from column 0 before any update. With combined, the loop
    // also updates column 0. Otherwise it starts at column 1, and with factor, column 0 then takes
    // f.
    for (size_t t = 0; t < rows; ++t) {
        double *row = &below[t * ld];
        const double f = -(row[0] / p);
        for (size_t j = first == first_column::combined ? 0 : 1; j < width; ++j) {
            row[j] = row[j] + pivot[j] * f;
        }
        if (first == first_column::factor) {
            row[0] = f;
        }
        // Tracks the largest updated column-1 magnitude. The strict > keeps the first of equal
        // rows, and t == 0 seeds best.
        if (largest != nullptr && (t == 0 || magnitude(row[1]) > best)) {
            best = magnitude(row[1]);
            *largest = t;
        }
    }
}

void row_factors(size_t count, const double *pivots, const double *x, double *f) {
    for (size_t s = 0; s < count; ++s) {
        f[s] = -(x[s] / pivots[s]);
    }
}

void factors_and_residues(size_t count, const double *pivots, double *x, double *f) {
    for (size_t s = 0; s < count; ++s) {
        f[s] = -(x[s] / pivots[s]);
        // x becomes what the update row[0] + pivot[0]*f of eliminate_below leaves, not a zero set
        // by hand.
        x[s] = x[s] + pivots[s] * f[s];
    }
}

}  // namespace

void solve_upper(size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                 double *y) {
    // Column by column; the rows of the column from split on staged in y, one after another.
    for (size_t c = 0; c < p; ++c) {
        // Rows from split on are read from y, a contiguous copy of this column. When split ≥ n, y
        // is never touched.
        const auto entry = [&](size_t j) -> double & { return j < split ? x[j * ldx + c] : y[j - split]; };
        for (size_t j = split; j < n; ++j) {
            y[j - split] = x[j * ldx + c];
        }
        for (size_t i = n; i-- > 0;) {
            const double *row = triangle_row(u, ldu, packed, i);
            double sum = 0.0;
            for (size_t j = i + 1; j < n; ++j) {
                // The sum runs from the diagonal outward, each term added in front of the running
                // sum.
                sum = row[j] * entry(j) + sum;
            }
            x[i * ldx + c] = (x[i * ldx + c] - sum) / row[i];
            // Solved rows at or past split are copied back into y, because later rows read them
            // only through entry().
            if (i >= split) {
                entry(i) = x[i * ldx + c];
            }
        }
    }
}

// The table's entry: the loops follow no cache.
void solve_upper(size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                 double *y, cache_source) {
    // Ignores the cache source and runs the same back substitution.
    solve_upper(n, p, u, ldu, packed, x, ldx, split, y);
}

}  // namespace straightforward

#define DORVANE_LEVEL straightforward
#include "kernels/level_table.h"

}  // namespace levels
}  // namespace dorvane
