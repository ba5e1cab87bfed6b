// SPDX-License-Identifier: MIT
// Partial pivoting of one column: the step that 'v' and 't' take once per column.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "scratch.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN

int32_t pivot_rows(const pivoted_rows &rows, size_t col, bool *exchanged, const size_t *found) {
    const size_t n = rows.n;
    double *mat = rows.mat;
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
    if (rows.companion != nullptr && rows.companion_cols != 0) {
        const size_t m = rows.companion_cols;
        exchange_entries(&rows.companion[col * m], &rows.companion[pivot * m], m);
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
    bool exchanged = false;
    const int32_t status = pivot_rows(rows, col, &exchanged, found);
    if (status == MATRIX_OK && exchanged && rows.swaps != nullptr) {
        *rows.swaps += 1;
    }
    return status;
}

DORVANE_NAMESPACE_END
