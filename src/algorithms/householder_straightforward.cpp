// SPDX-License-Identifier: MIT
// The Householder reduction exactly as defined: each reflector formed in full as an m x m matrix
// with the product and the scaling and applied through the product, all through the library's
// own entry. The straightforward build runs it for every operand, the fast reduction for the
// steps from the first one that meets a value that is not finite.
#include <math.h>

#include "algorithms/algorithms.h"
#include "operations/operations.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN

void reflection_vector(size_t m, size_t k, const double *r, size_t ld, double *v, double *s) {
    for (size_t i = 0; i < k; ++i) {
        v[i] = 0.0;
    }
    double sigma = 0.0;
    for (size_t i = k; i < m; ++i) {
        sigma = r[i * ld + k] * r[i * ld + k] + sigma;
        v[i] = r[i * ld + k];
    }
    const double alpha = sqrt(sigma);
    v[k] = alpha + v[k];
    double sum = 0.0;
    for (size_t i = k; i < m; ++i) {
        sum = v[i] * v[i] + sum;
    }
    *s = sum;
}

namespace straightforward {
namespace {

void set_identity(size_t m, double *h) {
    for (size_t i = 0; i < m * m; ++i) {
        h[i] = 0.0;
    }
    for (size_t i = 0; i < m; ++i) {
        h[i * m + i] = 1.0;
    }
}

}  // namespace

int32_t reduce(size_t m, size_t n, size_t first, double *h, double *r, double *p, double *v) {
    const size_t mm = m * m;
    const uint32_t m32 = static_cast<uint32_t>(m);
    const uint32_t n32 = static_cast<uint32_t>(n);
    for (size_t k = first; k < n; ++k) {
        double s;
        reflection_vector(m, k, r, n, v, &s);
        if (is_zero(s)) {
            // The column already has the reduced form: this step's reflector is the identity.
            if (k == 0) {
                set_identity(m, h);
                copy_entries(p, h, mm);
            }
            continue;
        }
        entry('*', v, m32, 1, v, 1, m32, h, nullptr, nullptr);
        double f = -2.0 / s;
        entry('.', h, m32, m32, &f, 1, 1, h, nullptr, nullptr);
        for (size_t i = 0; i < m; ++i) {
            h[i * m + i] = 1.0 + h[i * m + i];
        }
        if (entry('*', h, m32, m32, r, m32, n32, r, nullptr, nullptr) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
        if (k >= 1 && entry('*', p, m32, m32, h, m32, m32, h, nullptr, nullptr) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
        copy_entries(p, h, mm);
    }
    return MATRIX_OK;
}

}  // namespace straightforward
DORVANE_NAMESPACE_END
