// SPDX-License-Identifier: MIT
// The factorization a block of rows at a time, with the bits of the row-by-row loops
// (factorization_rows.cpp): the same sums, the terms over the rows finished before the block
// added by the product kernel (kernels::multiply_add continues a sum held in memory exactly), the
// terms within the block by row updates, each sum still in ascending order. A block is built in a
// tile on the stack and copied into the result only when it is known what the row-by-row loops
// would have written, so that a zero divisor leaves exactly their partial state.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "kernels/kernels.h"
#include "values.h"

namespace dorvane {
namespace fast {
namespace {

// The stack tile: kTileEntries doubles. While a block of rows is uncertain (a zero divisor inside
// it would leave the rows after the failing one as they were), the tile holds the block's columns
// [0, j0 + rows): its L part and its diagonal block, row stride j0 + rows; so the further down the
// block, the fewer rows fit, at most kRowsMax. Once the block is known to be complete (or where
// it stops), those columns go to the result, and the tile holds the U part to the right of the
// diagonal block, a chunk of columns at a time. Columns per product call left of the block:
// kLeftColumnsPerCall (the terms within a call are added row by row, so fewer columns mean less
// of that work).
constexpr size_t kTileEntries = 7168;  // 56 KiB, within the stack budget with the product's packing
constexpr size_t kRowsMax = 64;
constexpr size_t kLeftColumnsPerCall = 32;
// Blocks of more rows than this are cut to a multiple of it: the product kernel's register tiles
// are 6 rows high (AVX2, AVX-512; 2 of them SSE2's 4 + 2, 32-bit x86's 3 x 2), and when few rows
// share a pass over the finished rows, each tile of rows streams them from memory again: 7 rows
// (6 + 1) cost nearly as much as 12.
constexpr size_t kRowMultiple = 6;

// The rows of the block that starts at row j0: as many as the tile holds with their columns
// [0, j0 + rows), 0 when not even one row fits.
size_t block_rows(size_t n, size_t j0) {
    size_t rows = 0;
    while (rows < kRowsMax && j0 + rows < n && (rows + 1) * (j0 + rows + 1) <= kTileEntries) {
        ++rows;
    }
    if (rows > kRowMultiple && j0 + rows < n) {
        rows -= rows % kRowMultiple;
    }
    return rows;
}

// Rows j0 .. j0+rows-1 of the result. Rows before j0 are complete in r. Every element holds its
// running sum s, from +0.0, until it is finished.
class row_block {
public:
    row_block(size_t n, size_t j0, size_t rows, const double *a, double *r, double *w)
        : n_(n), j0_(j0), rows_(rows), ld_(j0 + rows), a_(a), r_(r), w_(w) {}

    // Columns [0, j0) in the tile: the L part left of the block; every divisor there is known
    // non-zero.
    void left_part() {
        for (size_t i = 0; i < rows_ * ld_; ++i) {
            w_[i] = 0.0;
        }
        for (size_t k0 = 0; k0 < j0_; k0 += kLeftColumnsPerCall) {
            const size_t k1 = k0 + kLeftColumnsPerCall < j0_ ? k0 + kLeftColumnsPerCall : j0_;
            kernels::multiply_add(rows_, k0, k1 - k0, w_, ld_, r_ + k0, n_, w_ + k0, ld_);
            for (size_t t = 0; t < rows_; ++t) {
                double *row = w_ + t * ld_;
                const double *arow = a_ + (j0_ + t) * n_;
                for (size_t i = k0; i < k1; ++i) {
                    row[i] = (arow[i] - row[i]) / r_[i * n_ + i];
                    kernels::add_scaled_row(k1 - i - 1, row[i], r_ + i * n_ + i + 1, row + i + 1);
                }
            }
        }
    }

    // Columns [j0, j0 + rows) in the tile: the block's own L part and its diagonal block of U.
    // Returns the number of rows finished; fewer than `rows` when row j0 + finished would divide
    // by the zero diagonal element of the row before it, whose columns [0, j0+finished-1) are then
    // finished too.
    size_t diagonal_part() {
        const size_t c1 = ld_;
        kernels::multiply_add(rows_, j0_, rows_, w_, ld_, r_ + j0_, n_, w_ + j0_, ld_);
        for (size_t t = 0; t < rows_; ++t) {
            const size_t j = j0_ + t;
            double *row = w_ + t * ld_;
            const double *arow = a_ + j * n_;
            for (size_t i = j0_; i < j; ++i) {
                const double *above = w_ + (i - j0_) * ld_;
                if (is_zero(above[i])) {
                    return t;
                }
                row[i] = (arow[i] - row[i]) / above[i];
                kernels::add_scaled_row(c1 - i - 1, row[i], above + i + 1, row + i + 1);
            }
            for (size_t k = j; k < c1; ++k) {
                row[k] = arow[k] - row[k];
            }
        }
        return rows_;
    }

    // Columns [0, count) of row j0 + t, from the tile into the result.
    void store(size_t t, size_t count) const {
        copy_entries(r_ + (j0_ + t) * n_, w_ + t * ld_, count);
    }

    // Columns [j0 + rows, n) of the first `rows` rows, the block's columns [0, j0 + rows) being in
    // the result: U only, computed in the tile a chunk of columns at a time and then stored (in
    // place, every element of a chunk is read from the operand before the chunk is stored).
    void right_part(size_t rows) {
        const size_t chunk = kTileEntries / rows;
        for (size_t k0 = ld_; k0 < n_; k0 += chunk) {
            const size_t width = n_ - k0 < chunk ? n_ - k0 : chunk;
            for (size_t i = 0; i < rows * width; ++i) {
                w_[i] = 0.0;
            }
            kernels::multiply_add(rows, j0_, width, r_ + j0_ * n_, n_, r_ + k0, n_, w_, width);
            for (size_t t = 0; t < rows; ++t) {
                double *row = w_ + t * width;
                const double *lrow = r_ + (j0_ + t) * n_;
                const double *arow = a_ + (j0_ + t) * n_ + k0;
                for (size_t i = j0_; i < j0_ + t; ++i) {
                    kernels::add_scaled_row(width, lrow[i], w_ + (i - j0_) * width, row);
                }
                for (size_t k = 0; k < width; ++k) {
                    row[k] = arow[k] - row[k];
                }
            }
            for (size_t t = 0; t < rows; ++t) {
                copy_entries(r_ + (j0_ + t) * n_ + k0, w_ + t * width, width);
            }
        }
    }

private:
    size_t n_;
    size_t j0_;
    size_t rows_;
    size_t ld_;
    const double *a_;
    double *r_;
    double *w_;
};

}  // namespace

int32_t factorize(size_t n, const double *a, double *r) {
    alignas(64) double w[kTileEntries];
    for (size_t j0 = 0; j0 < n;) {
        if (j0 >= 1 && is_zero(r[(j0 - 1) * n + j0 - 1])) {
            return straightforward::factorize_rows(n, j0, a, r);  // stops in row j0
        }
        const size_t rows = block_rows(n, j0);
        if (rows == 0) {
            return straightforward::factorize_rows(n, j0, a, r);  // not one row fits the tile
        }
        row_block b(n, j0, rows, a, r, w);
        b.left_part();
        const size_t finished = b.diagonal_part();
        for (size_t t = 0; t < finished; ++t) {
            b.store(t, j0 + rows);
        }
        if (finished < rows) {
            // Row j0 + finished stops before its column j0 + finished - 1; the finished rows (at
            // least the first: its divisors were all checked) get their U part, in the tile,
            // which that row has left by then.
            b.store(finished, j0 + finished - 1);
            b.right_part(finished);
            return MATRIX_ZERO_DIVISOR;
        }
        b.right_part(rows);
        j0 += rows;
    }
    return MATRIX_OK;
}

}  // namespace fast
}  // namespace dorvane
