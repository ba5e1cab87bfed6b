// SPDX-License-Identifier: MIT
// Elimination and back substitution step by step, exactly as defined: the straightforward build
// runs these, and the blocked versions are tested against them.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "kernels/kernels.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace straightforward {

int32_t eliminate(const pivoted_rows &rows) {
    const size_t n = rows.n;
    const size_t m = rows.companion != nullptr ? rows.companion_cols : 0;
    double *r = rows.mat;
    double *c = rows.companion;
    for (size_t i = 0; i < n; ++i) {
        if (pivot_step(rows, i) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
        const double p = r[i * n + i];
        if (is_zero(p)) {
            continue;
        }
        for (size_t k = i + 1; k < n; ++k) {
            const double f = -(r[k * n + i] / p);
            kernels::add_scaled_row(n - i, f, &r[i * n + i], &r[k * n + i]);
            if (m != 0) {
                kernels::add_scaled_row(m, f, &c[i * m], &c[k * m]);
            }
        }
    }
    return MATRIX_OK;
}

int32_t back_substitute(const double *u, double *x, size_t n) {
    for (size_t c = 0; c < n; ++c) {
        for (size_t i = n; i-- > 0;) {
            double sum = 0.0;
            for (size_t j = i + 1; j < n; ++j) {
                sum = u[i * n + j] * x[j * n + c] + sum;
            }
            if (is_zero(u[i * n + i])) {
                return MATRIX_ZERO_DIVISOR;
            }
            x[i * n + c] = (x[i * n + c] - sum) / u[i * n + i];
        }
    }
    return MATRIX_OK;
}

}  // namespace straightforward
DORVANE_NAMESPACE_END
