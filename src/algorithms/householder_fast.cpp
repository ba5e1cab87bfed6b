// SPDX-License-Identifier: MIT
// The fast Householder reduction: the bits of the straightforward reduction, as defined
// (householder_straightforward.cpp), without the work whose result is known bit for bit while
// every value is finite:
//
// At step k the reflection vector v has v(i) = +0.0 for i < k, and f = -2/s is finite and
// negative (or -0.0). The outer product gives +0.0 + v(i) v(j) = +0.0 whenever i < k or j < k,
// the scaling f (+0.0) = -0.0 and the diagonal 1.0 + -0.0 = 1.0, so the reflector is
// [[I, -0.0], [-0.0, Hk]] with Hk = f (v(k:) v(k:)') + I exactly. A running sum that starts at
// +0.0 never becomes -0.0 under rounding to nearest, so with every element of R and P finite
// each term (-0.0) x = +-0.0 leaves it unchanged (Hk itself may hold anything). Hence:
//   rows i < k of H R:    +0.0 + R(i, j), that is R(i, j) with -0.0 turned into +0.0;
//   rows i >= k of H R:   Hk R(k:, :), each sum from +0.0 over l = k .. m-1 ascending;
//   columns j < k of P H: +0.0 + P(i, j);
//   columns j >= k of P H: P(:, k:) Hk, from +0.0 over l = k .. m-1 ascending.
// That holds under the default arithmetic only (kernels::default_arithmetic()): rounding down,
// +0.0 + -0.0 is -0.0, and flushed to zero, a sum of tiny terms can end at -0.0; the operation
// runs the straightforward reduction under any other (householder.cpp).
// The remaining products go through the product kernels. When any value that enters a step is
// not finite (R, P, v, f), that step and every later one run on the straightforward path, which
// continues from a state identical bit for bit to the one it would have reached itself.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "kernels/kernels.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace fast {
namespace {

// R and the transpose of P sit side by side in one m x (n + m) matrix W = [R | P'], so that one
// product per step updates both: since Hk is symmetric bit for bit (v(i) v(j) = v(j) v(i)),
// column j of P(:, k:) Hk is row j of Hk P'(k:, :), with the same products in the same order.
// Rows k.. of W become Hk W(k:, :), computed from +0.0 by the product kernel into the other of
// two buffers; rows before k keep their values (-0.0 turned into +0.0) and are copied across
// once, when they stop changing.

// True when rows x cols entries of x (row stride ld) are all finite: x - x is +0.0 for a finite
// x and NaN otherwise, and a sum of such terms is +0.0 exactly when all of them are. Eight
// independent sums let the compiler use vector lanes.
bool all_finite(const double *x, size_t rows, size_t cols, size_t ld) {
    double sums[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (size_t i = 0; i < rows; ++i) {
        const double *row = x + i * ld;
        size_t j = 0;
        for (; j + 8 <= cols; j += 8) {
            for (size_t l = 0; l < 8; ++l) {
                sums[l] = sums[l] + (row[j + l] - row[j + l]);
            }
        }
        for (; j < cols; ++j) {
            sums[0] = sums[0] + (row[j] - row[j]);
        }
    }
    double total = 0.0;
    for (size_t l = 0; l < 8; ++l) {
        total = total + sums[l];
    }
    return total == 0.0;
}

// Forms Hk = f (v(k:) v(k:)') + I, order mk = m - k, in hk (row stride mk) with exactly the
// operations of the outer product, the scaling and the diagonal update. Its entries need not be
// finite: the blocks that the fast path passes over are -0.0 whenever v and f are finite, and
// whatever Hk holds reaches R and P through the same products as on the straightforward path (a
// non-finite result sends the next step to the straightforward path).
void form_trailing_reflector(size_t mk, const double *vk, double f, double *hk) {
    for (size_t i = 0; i < mk; ++i) {
        double *row = hk + i * mk;
        const double vi = vk[i];
        for (size_t j = 0; j < mk; ++j) {
            const double outer = 0.0 + vi * vk[j];
            row[j] = f * outer;
        }
        row[i] = 1.0 + row[i];
    }
}

class fast_reduction {
public:
    fast_reduction(const householder_outputs &out, double *w0, double *w1)
        : m_(out.m), n_(out.n), width_(out.n + out.m), h_(out.q), r_(out.r), v_(out.v), current_(w0),
          other_(w1) {}

    int32_t run(const double *operand) {
        for (size_t i = 0; i < m_; ++i) {
            copy_entries(current_ + i * width_, operand + i * n_, n_);
        }
        bool finite = all_finite(current_, m_, n_, width_);
        for (size_t k = 0; k < n_; ++k) {
            double s = 0.0;
            if (finite) {
                reflection_vector(m_, k, current_, width_, v_, &s);
                if (is_zero(s)) {
                    if (k == 0) {
                        set_transposed_identity();
                    }
                    continue;
                }
            }
            const size_t mk = m_ - k;
            const double f = -2.0 / s;
            if (!finite || !all_finite(v_ + k, 1, mk, mk) || !all_finite(&f, 1, 1, 1)) {
                return hand_over(k);
            }
            form_trailing_reflector(mk, v_ + k, f, h_);
            freeze_rows_before(k);
            if (k == 0) {
                // R becomes H R; P is the reflector itself.
                for (size_t i = 0; i < m_; ++i) {
                    double *row = other_ + i * width_;
                    for (size_t j = 0; j < n_; ++j) {
                        row[j] = 0.0;
                    }
                    copy_entries(row + n_, h_ + i * m_, m_);
                }
                kernels::multiply_add(m_, m_, n_, h_, m_, current_, width_, other_, width_);
            } else {
                kernels::multiply(mk, mk, width_, h_, current_ + k * width_, other_ + k * width_);
            }
            finite = all_finite(other_ + k * width_, mk, width_, width_);
            double *const swap = current_;
            current_ = other_;
            other_ = swap;
        }
        if (n_ != 0) {
            unpack(h_);
        }
        return MATRIX_OK;
    }

private:
    void set_transposed_identity() {
        for (size_t i = 0; i < m_; ++i) {
            double *row = current_ + i * width_ + n_;
            for (size_t j = 0; j < m_; ++j) {
                row[j] = 0.0;
            }
            row[i] = 1.0;
        }
    }

    // Rows [frozen_, k) take +0.0 + their value and are copied into the other buffer, where the
    // next product leaves them alone.
    void freeze_rows_before(size_t k) {
        for (; frozen_ < k; ++frozen_) {
            double *row = current_ + frozen_ * width_;
            for (size_t j = 0; j < width_; ++j) {
                row[j] = 0.0 + row[j];
            }
            copy_entries(other_ + frozen_ * width_, row, width_);
        }
    }

    // R into r, P (the transpose of the right part of W) into q.
    void unpack(double *q) {
        for (size_t i = 0; i < m_; ++i) {
            copy_entries(r_ + i * n_, current_ + i * width_, n_);
        }
        for (size_t i = 0; i < m_; ++i) {
            for (size_t j = 0; j < m_; ++j) {
                copy_entries(&q[j * m_ + i], &current_[i * width_ + n_ + j], 1);
            }
        }
    }

    // Steps k.. on the straightforward path, from the same state: R in r, and from step 1 on the
    // running product both in result and in P (the other buffer, now free).
    int32_t hand_over(size_t k) {
        double *p = other_;
        if (k >= 1) {
            unpack(h_);
            copy_entries(p, h_, m_ * m_);
        } else {
            for (size_t i = 0; i < m_; ++i) {
                copy_entries(r_ + i * n_, current_ + i * width_, n_);
            }
        }
        return straightforward::reduce(householder_outputs{m_, n_, h_, r_, v_}, k, p);
    }

    size_t m_;
    size_t n_;
    size_t width_;
    double *h_;
    double *r_;
    double *v_;
    double *current_;
    double *other_;
    size_t frozen_ = 0;
};

}  // namespace

int32_t reduce(const householder_outputs &out, const double *operand, double *w0, double *w1) {
    fast_reduction reduction(out, w0, w1);
    return reduction.run(operand);
}

}  // namespace fast
DORVANE_NAMESPACE_END
