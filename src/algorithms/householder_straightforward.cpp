// SPDX-License-Identifier: MIT
// The straightforward Householder reduction, exactly as defined: each reflector formed in full as
// an m x m matrix with the product and the scaling and applied through the product, all through
// the library's own entry. The straightforward build runs it for every operand, the fast
// reduction (householder_fast.cpp) for the steps from the first one that meets a value that is
// not finite.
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

// A nested operation of two operands into `result`, through the library's own entry (never the
// export, which another module of the process could interpose).
int32_t nested(char op, const operand &a, const operand &b, double *result) {
    return entry(op, a.data, a.rows, a.cols, b.data, b.rows, b.cols, result, nullptr, nullptr);
}

void set_identity(size_t m, double *h) {
    for (size_t i = 0; i < m * m; ++i) {
        h[i] = 0.0;
    }
    for (size_t i = 0; i < m; ++i) {
        h[i * m + i] = 1.0;
    }
}

}  // namespace

int32_t reduce(const householder_outputs &out, size_t first, double *p) {
    const size_t m = out.m;
    const size_t n = out.n;
    double *h = out.q;
    double *r = out.r;
    double *v = out.v;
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
        nested('*', operand{v, m32, 1}, operand{v, 1, m32}, h);
        double f = -2.0 / s;
        nested('.', operand{h, m32, m32}, operand{&f, 1, 1}, h);
        for (size_t i = 0; i < m; ++i) {
            h[i * m + i] = 1.0 + h[i * m + i];
        }
        if (nested('*', operand{h, m32, m32}, operand{r, m32, n32}, r) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
        if (k >= 1 && nested('*', operand{p, m32, m32}, operand{h, m32, m32}, h) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
        copy_entries(p, h, mm);
    }
    return MATRIX_OK;
}

}  // namespace straightforward
DORVANE_NAMESPACE_END
