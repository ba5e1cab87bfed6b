// SPDX-License-Identifier: MIT
// Partial pivoting of one column: the step that 'v' and 't' take once per column.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "scratch.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN

int32_t pivot_rows(uint32_t col, double *mat, uint32_t mat_rows, double *companion, uint32_t companion_cols,
                   bool *exchanged, const size_t *found) {
    const size_t n = mat_rows;
    const size_t candidates = n - col;
    // The candidates are searched in a copy of their own, taken from the heap: one request per
    // column, which callers can count on (each one may be refused and is released before return).
    scratch_buffer column;
    if (!column.allocate(candidates, 1)) {
        return MATRIX_NO_MEMORY;
    }
    size_t pivot = col;
    if (found != nullptr) {
        pivot = col + *found;
    } else {
        double *c = column.data();
        for (size_t t = 0; t < candidates; ++t) {
            c[t] = mat[(col + t) * n + col];
        }
        pivot = col + largest_entry(c, 1, candidates);
    }
    *exchanged = pivot != col;
    if (pivot == col) {
        return MATRIX_OK;
    }
    exchange_entries(&mat[col * n], &mat[pivot * n], n);
    if (companion != nullptr && companion_cols != 0) {
        const size_t m = companion_cols;
        exchange_entries(&companion[col * m], &companion[pivot * m], m);
    }
    return MATRIX_OK;
}

size_t largest_entry(const double *column, size_t ld, size_t count) {
    size_t largest = 0;
    double best = magnitude(column[0]);
    for (size_t t = 0; t < count; ++t) {
        if (magnitude(column[t * ld]) > best) {
            best = magnitude(column[t * ld]);
            largest = t;
        }
    }
    return largest;
}

int32_t pivot_step(const pivoted_rows &rows, size_t col, const size_t *found) {
    const uint32_t n = static_cast<uint32_t>(rows.n);
    const uint32_t m = rows.companion != nullptr ? static_cast<uint32_t>(rows.companion_cols) : 0;
    bool exchanged = false;
    const int32_t status =
        pivot_rows(static_cast<uint32_t>(col), rows.mat, n, rows.companion, m, &exchanged, found);
    if (status == MATRIX_OK && exchanged && rows.swaps != nullptr) {
        *rows.swaps += 1;
    }
    return status;
}

DORVANE_NAMESPACE_END
