// SPDX-License-Identifier: MIT
// The kernels of the AVX-512 level: 8 doubles per vector; the transposes move 8 x 8 groups in
// registers, so that every cache line of either matrix is read or written whole, at once.
#include "kernels/levels.h"

#if defined(DORVANE_X86)
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 unpack intrinsics pass an undefined vector as their merge source.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define DORVANE_TARGET "avx512f"
#include "kernels/target.h"

namespace dorvane {
namespace levels {
namespace avx512 {

constexpr shape kShape = shapes::avx512;

namespace {

#include "kernels/vectors_avx512.h"
#include "kernels/shape_constants.h"

constexpr size_t kGroup = 8;  // the transposes move 8 x 8 groups in registers

// The product's multiplies take *x straight from memory, broadcast by the load unit ({1to8}): a
// separate broadcast costs as much issue bandwidth as a multiply, and the compiler does not fold
// it into the multiplies when one broadcast feeds several. The multiply itself is the plain one.
// The operand is named both as an address (for the broadcast form) and as the memory it reads.
#define DORVANE_GEMM_OWN_PRODUCTS
template <size_t count>
inline void products(const double *x, const vec *row, vec *product) {
    if constexpr (count == 1) {
        __asm__("vmulpd (%2)%{1to8%}, %1, %0" : "=v"(product[0]) : "v"(row[0]), "r"(x), "m"(*x));
    } else if constexpr (count == 2) {
        __asm__("vmulpd (%4)%{1to8%}, %2, %0\n\tvmulpd (%4)%{1to8%}, %3, %1"
                : "=&v"(product[0]), "=&v"(product[1])
                : "v"(row[0]), "v"(row[1]), "r"(x), "m"(*x));
    } else if constexpr (count == 3) {
        __asm__("vmulpd (%6)%{1to8%}, %3, %0\n\tvmulpd (%6)%{1to8%}, %4, %1\n\tvmulpd (%6)%{1to8%}, %5, %2"
                : "=&v"(product[0]), "=&v"(product[1]), "=&v"(product[2])
                : "v"(row[0]), "v"(row[1]), "v"(row[2]), "r"(x), "m"(*x));
    } else {
        static_assert(count == 4, "tiles are at most 4 vectors wide");
        __asm__("vmulpd (%8)%{1to8%}, %4, %0\n\tvmulpd (%8)%{1to8%}, %5, %1\n\t"
                "vmulpd (%8)%{1to8%}, %6, %2\n\tvmulpd (%8)%{1to8%}, %7, %3"
                : "=&v"(product[0]), "=&v"(product[1]), "=&v"(product[2]), "=&v"(product[3])
                : "v"(row[0]), "v"(row[1]), "v"(row[2]), "v"(row[3]), "r"(x), "m"(*x));
    }
}

// With the wide register file (64-bit x86) the full tile is written in assembly, with text macros
// that end with its header; it names zmm8-zmm31, which the narrow one lacks.
#if defined(DORVANE_WIDE_REGISTERS)
#include "kernels/gemm_tile_avx512.h"
#endif

// The transpose of the 8 x 8 group at src (row stride n).
struct group {
    __m512d row[8];
};

inline group load_transposed(const double *src, size_t n) {
    __m512d r[8];
    for (size_t i = 0; i < 8; ++i) {
        r[i] = _mm512_loadu_pd(src + i * n);
    }
    __m512d t[8];
    for (size_t q = 0; q < 4; ++q) {
        t[2 * q] = _mm512_unpacklo_pd(r[2 * q], r[2 * q + 1]);      // columns 0 2 4 6 of rows 2q, 2q+1
        t[2 * q + 1] = _mm512_unpackhi_pd(r[2 * q], r[2 * q + 1]);  // columns 1 3 5 7
    }
    const __m512i even = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i odd = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    __m512d s[8];
    for (size_t h = 0; h < 2; ++h) {      // rows 0-3, rows 4-7
        for (size_t c = 0; c < 2; ++c) {  // from unpacklo (columns 0 2 4 6) or unpackhi (1 3 5 7)
            const __m512d x = t[4 * h + c];
            const __m512d y = t[4 * h + 2 + c];
            s[4 * h + c] = _mm512_permutex2var_pd(x, even, y);      // columns c and c+4
            s[4 * h + 2 + c] = _mm512_permutex2var_pd(x, odd, y);  // columns c+2 and c+6
        }
    }
    const __m512i low = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i high = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    group g;
    for (size_t c = 0; c < 4; ++c) {
        g.row[c] = _mm512_permutex2var_pd(s[c], low, s[4 + c]);
        g.row[c + 4] = _mm512_permutex2var_pd(s[c], high, s[4 + c]);
    }
    return g;
}

inline void store_group(double *dst, size_t n, const group &g) {
    for (size_t j = 0; j < 8; ++j) {
        _mm512_storeu_pd(dst + j * n, g.row[j]);
    }
}

#include "kernels/elementwise_body.h"
#include "kernels/gemm_body.h"
#include "kernels/elimination_body.h"
#include "kernels/substitution_body.h"
#include "kernels/transpose_body.h"

}  // namespace
}  // namespace avx512

#define DORVANE_LEVEL avx512
#include "kernels/level_table.h"

}  // namespace levels
}  // namespace dorvane

DORVANE_TARGET_END
#endif
