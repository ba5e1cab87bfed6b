// SPDX-License-Identifier: MIT
// The kernels of the AVX-512 level: 8 doubles per vector; the transposes move 8 x 8 groups in
// registers, so that every cache line of either matrix is read or written whole, at once.
#include "kernels/levels.h"
#include "values.h"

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
namespace kernels {
namespace avx512 {
namespace {

#include "kernels/vectors_avx512.h"

// As at the SSE2 level (sse2.cpp).
#if defined(__x86_64__) || defined(_M_X64)
constexpr size_t kRows = 6;  // 24 sums of the 32 vector registers
constexpr size_t kVectors = 4;
constexpr size_t kNarrowRows = 8;  // for products narrower than one tile
#else
// Of 8 vector registers: 6 sums, a row of b and a product. Each step of k loads one vector of b
// for six broadcast multiplies (2 x 2 loaded two for four): "*" ran about 13 % faster at 512 and
// 1024, "f" 7 %, "h" 10 %, in a 64-bit build held to 8 vector and 9 general registers.
constexpr size_t kRows = 6;
constexpr size_t kVectors = 1;
constexpr size_t kNarrowRows = 6;
#endif
constexpr size_t kStripVectors = 16;
// b's packed block: 64 x 32 doubles, 16 KiB, half the first-level cache (a block of 128 rows,
// 32 KiB, left no room for a and c there and ran at half the rate); strips of c of 512 rows.
constexpr size_t kDepth = 64;
constexpr size_t kWidth = 32;
constexpr size_t kHeight = 512;
constexpr size_t kTransposeBlock = 64;
constexpr size_t kGroup = 8;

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

#if defined(__x86_64__) || defined(_M_X64)
// The full 6 x 32 tile, written out as one loop: GCC keeps the 24 sums of the generic tile in
// registers inside its unrolled loop but stores them to the stack on every pass, and computes the
// six row addresses of a again and again. Here the sums stay in zmm0-zmm23 for the whole k range,
// a row of b goes to zmm24-zmm27, the products to zmm28-zmm31. Step k of row r is exactly the
// generic tile's: product = row(b, k) * a(r, k) (the multiply takes a(r, k) by broadcast from
// memory), then sum = sum + product, each rounded, never fused; k ascends.
// Before its loop it asks the cache for the c of the tile kRows rows below, which the sweep over
// the rows of c computes next; a prefetch never faults, so a tile at the bottom of c may ask for
// lines past its end.
#define DORVANE_GEMM_OWN_FULL_TILE
#define DV_ROW(B0, B1, B2, B3) \
    "vmovupd " B0 ", %%zmm24\n\t" \
    "vmovupd " B1 ", %%zmm25\n\t" \
    "vmovupd " B2 ", %%zmm26\n\t" \
    "vmovupd " B3 ", %%zmm27\n\t"
#define DV_MULADD(A, S0, S1, S2, S3) \
    "vmulpd " A "%{1to8%}, %%zmm24, %%zmm28\n\t" \
    "vmulpd " A "%{1to8%}, %%zmm25, %%zmm29\n\t" \
    "vmulpd " A "%{1to8%}, %%zmm26, %%zmm30\n\t" \
    "vmulpd " A "%{1to8%}, %%zmm27, %%zmm31\n\t" \
    "vaddpd %%zmm28, %%zmm" S0 ", %%zmm" S0 "\n\t" \
    "vaddpd %%zmm29, %%zmm" S1 ", %%zmm" S1 "\n\t" \
    "vaddpd %%zmm30, %%zmm" S2 ", %%zmm" S2 "\n\t" \
    "vaddpd %%zmm31, %%zmm" S3 ", %%zmm" S3 "\n\t"
// One step of k: the row of b at B (its four vectors at B's offsets), a(r, k) at offset K of
// the row pointers.
#define DV_STEP(B, K) \
    DV_ROW("0" B, "64" B, "128" B, "192" B) \
    DV_MULADD(K "(%[a0])", "0", "1", "2", "3") \
    DV_MULADD(K "(%[a0],%[lda],1)", "4", "5", "6", "7") \
    DV_MULADD(K "(%[a0],%[lda],2)", "8", "9", "10", "11") \
    DV_MULADD(K "(%[a3])", "12", "13", "14", "15") \
    DV_MULADD(K "(%[a3],%[lda],1)", "16", "17", "18", "19") \
    DV_MULADD(K "(%[a3],%[lda],2)", "20", "21", "22", "23")
#define DV_C_ROW(OP, BASE, S0, S1, S2, S3) \
    OP " 0" BASE ", %%zmm" S0 "\n\t" OP " 64" BASE ", %%zmm" S1 "\n\t" \
    OP " 128" BASE ", %%zmm" S2 "\n\t" OP " 192" BASE ", %%zmm" S3 "\n\t"
#define DV_C_STORE(OP, BASE, S0, S1, S2, S3) \
    "vmovupd %%zmm" S0 ", 0" BASE "\n\t" "vmovupd %%zmm" S1 ", 64" BASE "\n\t" \
    "vmovupd %%zmm" S2 ", 128" BASE "\n\t" "vmovupd %%zmm" S3 ", 192" BASE "\n\t"
#define DV_C_ALL(MACRO, OP) \
    MACRO(OP, "(%[c0])", "0", "1", "2", "3") \
    MACRO(OP, "(%[c0],%[ldc],1)", "4", "5", "6", "7") \
    MACRO(OP, "(%[c0],%[ldc],2)", "8", "9", "10", "11") \
    MACRO(OP, "(%[c3])", "12", "13", "14", "15") \
    MACRO(OP, "(%[c3],%[ldc],1)", "16", "17", "18", "19") \
    MACRO(OP, "(%[c3],%[ldc],2)", "20", "21", "22", "23")
#define DV_PREFETCH_ROW(BASE) \
    "prefetcht0 0" BASE "\n\t" "prefetcht0 64" BASE "\n\t" "prefetcht0 128" BASE "\n\t" \
    "prefetcht0 192" BASE "\n\t"
#define DV_TILE_BODY(START) \
    __asm__ volatile( \
        START \
        DV_PREFETCH_ROW("(%[n0])") DV_PREFETCH_ROW("(%[n0],%[ldc],1)") DV_PREFETCH_ROW("(%[n0],%[ldc],2)") \
        DV_PREFETCH_ROW("(%[n3])") DV_PREFETCH_ROW("(%[n3],%[ldc],1)") DV_PREFETCH_ROW("(%[n3],%[ldc],2)") \
        "test %[quads], %[quads]\n\t" \
        "jz 2f\n\t" \
        "1:\n\t" \
        DV_STEP("(%[b0])", "0") DV_STEP("(%[b0],%[ldb],1)", "8") \
        DV_STEP("(%[b2])", "16") DV_STEP("(%[b2],%[ldb],1)", "24") \
        "add $32, %[a0]\n\t" "add $32, %[a3]\n\t" \
        "lea (%[b0],%[ldb],4), %[b0]\n\t" "lea (%[b2],%[ldb],4), %[b2]\n\t" \
        "dec %[quads]\n\t" \
        "jnz 1b\n\t" \
        "2:\n\t" \
        "test %[rest], %[rest]\n\t" \
        "jz 4f\n\t" \
        "3:\n\t" \
        DV_STEP("(%[b0])", "0") \
        "add $8, %[a0]\n\t" "add $8, %[a3]\n\t" "add %[ldb], %[b0]\n\t" \
        "dec %[rest]\n\t" \
        "jnz 3b\n\t" \
        "4:\n\t" \
        DV_C_ALL(DV_C_STORE, "") \
        : [a0] "+r"(a0), [a3] "+r"(a3), [b0] "+r"(b0), [b2] "+r"(b2), [quads] "+r"(quads), [rest] "+r"(rest) \
        : [lda] "r"(lda_bytes), [ldb] "r"(ldb_bytes), [ldc] "r"(ldc_bytes), [c0] "r"(c0), [c3] "r"(c3), \
          [n0] "r"(n0), [n3] "r"(n3) \
        : DV_CLOBBERS)
#define DV_ZERO(S) "vpxorq %%zmm" S ", %%zmm" S ", %%zmm" S "\n\t"
#define DV_ZERO_ROW(OP, BASE, S0, S1, S2, S3) DV_ZERO(S0) DV_ZERO(S1) DV_ZERO(S2) DV_ZERO(S3)
#define DV_CLOBBERS \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", \
    "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", \
    "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31", "cc", "memory"

template <bool from_zero>
void own_full_tile(size_t kc, const double *a, size_t lda, const double *b, size_t ldb, double *c, size_t ldc,
                   size_t) {
    const size_t lda_bytes = lda * sizeof(double);
    const size_t ldb_bytes = ldb * sizeof(double);
    const size_t ldc_bytes = ldc * sizeof(double);
    const double *a0 = a;
    const double *a3 = a + 3 * lda;
    const double *b0 = b;
    const double *b2 = b + 2 * ldb;
    double *c0 = c;
    double *c3 = c + 3 * ldc;
    // The c of the next tile below.
    const double *n0 = c + 6 * ldc;
    const double *n3 = c + 9 * ldc;
    size_t quads = kc / 4;
    size_t rest = kc % 4;
    if (from_zero) {
        DV_TILE_BODY(DV_C_ALL(DV_ZERO_ROW, ""));
    } else {
        DV_TILE_BODY(DV_C_ALL(DV_C_ROW, "vmovupd"));
    }
}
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
#include "kernels/transpose_body.h"

}  // namespace
}  // namespace avx512

extern const table avx512_level = {
    avx512::add, avx512::subtract, avx512::scale,
    avx512::multiply, avx512::multiply_add, avx512::transpose_copy,
    avx512::transpose_in_place, avx512::add_scaled_row, avx512::divide_rows, avx512::eliminate_below,
    avx512::row_factors, avx512::factors_and_residues, avx512::solve_upper,
};

}  // namespace kernels
}  // namespace dorvane

DORVANE_TARGET_END
#endif
