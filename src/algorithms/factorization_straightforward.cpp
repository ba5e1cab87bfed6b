// SPDX-License-Identifier: MIT
// The factorization row by row, exactly as defined: every element is R(j, k) = (A(j, k) - s) /
// U(k, k) below the diagonal and A(j, k) - s on and above it, with s the sum of R(j, i) R(i, k)
// from +0.0 over i < min(j, k) ascending. The straightforward build runs these loops, the blocked
// factorization (factorization_blocked.cpp) is tested against them, and it finishes with them
// when a zero divisor is near.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace straightforward {

int32_t factorize(size_t n, size_t first, const double *a, double *r) {
    for (size_t j = first; j < n; ++j) {
        for (size_t k = 0; k < j; ++k) {
            double s = 0.0;
            for (size_t i = 0; i < k; ++i) {
                s = r[j * n + i] * r[i * n + k] + s;
            }
            if (is_zero(r[k * n + k])) {
                return MATRIX_ZERO_DIVISOR;
            }
            r[j * n + k] = (a[j * n + k] - s) / r[k * n + k];
        }
        for (size_t k = j; k < n; ++k) {
            double s = 0.0;
            for (size_t i = 0; i < j; ++i) {
                s = r[j * n + i] * r[i * n + k] + s;
            }
            r[j * n + k] = a[j * n + k] - s;
        }
    }
    return MATRIX_OK;
}

}  // namespace straightforward
DORVANE_NAMESPACE_END
