// SPDX-License-Identifier: MIT
// The cache-blocked transposes of one level, written once over that level's register groups.
// Included inside the anonymous namespace of the level's source file, which defines:
//   kGroup: the order of the square groups transposed in registers;
//   kTransposeBlock: the order of the square blocks (a multiple of kGroup) that keep every cache
//   line that is read or written in the cache until all of it is used;
//   group, load_transposed(src, n) (the transpose of the kGroup x kGroup group at src, row
//   stride n) and store_group(dst, n, group).
// Values move as 8-byte patterns through integer or SIMD moves and lane permutations, never
// through a floating-point operation that could change a signalling NaN. Edges that fill no
// group move one value at a time, with the moves of values.h.

// dst(j, i) = src(i, j) for i in [i0, i1), j in [j0, j1).
void copy_block(size_t n, const double *src, double *dst, size_t i0, size_t i1, size_t j0, size_t j1) {
    size_t i = i0;
    for (; i + kGroup <= i1; i += kGroup) {
        size_t j = j0;
        for (; j + kGroup <= j1; j += kGroup) {
            store_group(dst + j * n + i, n, load_transposed(src + i * n + j, n));
        }
        for (; j < j1; ++j) {
            for (size_t r = i; r < i + kGroup; ++r) {
                copy_entry(&dst[j * n + r], &src[r * n + j]);
            }
        }
    }
    for (; i < i1; ++i) {
        for (size_t j = j0; j < j1; ++j) {
            copy_entry(&dst[j * n + i], &src[i * n + j]);
        }
    }
}

// Exchanges (i, k) with (k, i) for i in [i0, i1), k in [k0, k1), blocks that do not overlap
// the diagonal (k0 >= i1).
void swap_blocks(size_t n, double *m, size_t i0, size_t i1, size_t k0, size_t k1) {
    size_t i = i0;
    for (; i + kGroup <= i1; i += kGroup) {
        size_t k = k0;
        for (; k + kGroup <= k1; k += kGroup) {
            const group upper = load_transposed(m + i * n + k, n);
            const group lower = load_transposed(m + k * n + i, n);
            store_group(m + k * n + i, n, upper);
            store_group(m + i * n + k, n, lower);
        }
        for (; k < k1; ++k) {
            for (size_t r = i; r < i + kGroup; ++r) {
                exchange_entries(&m[r * n + k], &m[k * n + r], 1);
            }
        }
    }
    for (; i < i1; ++i) {
        for (size_t k = k0; k < k1; ++k) {
            exchange_entries(&m[i * n + k], &m[k * n + i], 1);
        }
    }
}

void transpose_copy(size_t n, const double *src, double *dst) {
    for (size_t i0 = 0; i0 < n; i0 += kTransposeBlock) {
        const size_t i1 = i0 + kTransposeBlock < n ? i0 + kTransposeBlock : n;
        for (size_t j0 = 0; j0 < n; j0 += kTransposeBlock) {
            const size_t j1 = j0 + kTransposeBlock < n ? j0 + kTransposeBlock : n;
            copy_block(n, src, dst, i0, i1, j0, j1);
        }
    }
}

void transpose_in_place(size_t n, double *m) {
    for (size_t i0 = 0; i0 < n; i0 += kTransposeBlock) {
        const size_t i1 = i0 + kTransposeBlock < n ? i0 + kTransposeBlock : n;
        // The diagonal block: its groups off the diagonal with their mirrors, then the pairs
        // inside the groups on the diagonal; the diagonal itself stays.
        for (size_t g0 = i0; g0 < i1; g0 += kGroup) {
            const size_t g1 = g0 + kGroup < i1 ? g0 + kGroup : i1;
            for (size_t i = g0; i < g1; ++i) {
                for (size_t k = i + 1; k < g1; ++k) {
                    exchange_entries(&m[i * n + k], &m[k * n + i], 1);
                }
            }
            swap_blocks(n, m, g0, g1, g1, i1);
        }
        for (size_t k0 = i1; k0 < n; k0 += kTransposeBlock) {
            const size_t k1 = k0 + kTransposeBlock < n ? k0 + kTransposeBlock : n;
            swap_blocks(n, m, i0, i1, k0, k1);
        }
    }
}
