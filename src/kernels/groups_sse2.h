// SPDX-License-Identifier: MIT
// 4 x 4 groups of the transposes in SSE2 registers, for transpose_body.h: the groups of the
// SSE2 and AVX2 levels. Include inside the anonymous namespace of a kernel file.
constexpr size_t kGroup = 4;

// The transpose of a 4 x 4 group, as four rows of two registers each.
struct group {
    __m128d row[4][2];
};

inline group load_transposed(const double *src, size_t n) {
    __m128d r[4][2];
    for (size_t i = 0; i < 4; ++i) {
        r[i][0] = _mm_loadu_pd(src + i * n);
        r[i][1] = _mm_loadu_pd(src + i * n + 2);
    }
    group t;
    for (size_t h = 0; h < 2; ++h) {      // column pair of the source
        for (size_t q = 0; q < 2; ++q) {  // row pair of the source
            t.row[2 * h][q] = _mm_unpacklo_pd(r[2 * q][h], r[2 * q + 1][h]);
            t.row[2 * h + 1][q] = _mm_unpackhi_pd(r[2 * q][h], r[2 * q + 1][h]);
        }
    }
    return t;
}

inline void store_group(double *dst, size_t n, const group &t) {
    for (size_t j = 0; j < 4; ++j) {
        _mm_storeu_pd(dst + j * n, t.row[j][0]);
        _mm_storeu_pd(dst + j * n + 2, t.row[j][1]);
    }
}
