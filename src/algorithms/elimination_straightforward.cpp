// SPDX-License-Identifier: MIT
// Elimination step by step, exactly as defined, each combination applied at once: the
// straightforward build runs it, and the blocked elimination (elimination_blocked.cpp) is tested
// against it.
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

}  // namespace straightforward
DORVANE_NAMESPACE_END
