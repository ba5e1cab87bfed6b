// SPDX-License-Identifier: MIT
// The inverse's back substitution column by column, exactly as defined: the straightforward build
// runs it, and the fast substitution (back_substitution_fast.cpp) is tested against it.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace straightforward {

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
