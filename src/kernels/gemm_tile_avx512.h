// SPDX-License-Identifier: MIT
// The AVX-512 product's full register tile of 64-bit x86 in assembly, with the assembly text
// macros it is written with (DV_*): included by avx512.cpp inside its level's namespace, after
// the level's constants, where the shared product body (gemm_body.h) will find own_full_tile. The
// macros are undefined at the end of this file: nothing included after it sees them.

// The full 6 x 32 tile, written out as one loop: GCC keeps the 24 sums of the generic tile in
// registers inside its unrolled loop but stores them to the stack on every pass, and computes the
// six row addresses of a again and again. Here the sums stay in zmm0-zmm23 for the whole k range,
// a row of b goes to zmm24-zmm27, a(r, k) is broadcast once into zmm28 and the products go to
// zmm30 and zmm31 in turn. Step k of row r is exactly the generic tile's: product = row(b, k) *
// a(r, k), then sum = sum + product, each rounded, never fused; k ascends.
// One broadcast per row and step, not one per multiply (the {1to8} memory form): 10 loads per
// step instead of 28, which brings the tile near the exact peak with its operands in the
// first-level cache (docs/performance.md); each add follows its multiply at once, so two product
// registers suffice.
// Before its loop it asks the cache for the c of the tile kRows rows below, which the sweep over
// the rows of c computes next; a prefetch never faults, so a tile at the bottom of c may ask for
// lines past its end.
#define DORVANE_GEMM_OWN_FULL_TILE
static_assert(kRows == 6 && kVectors == 4 && kLanes == 8,
              "the assembly tile is the shape's main tile: 6 rows of 4 vectors of 8 doubles");
#define DV_ROW(B0, B1, B2, B3) \
    "vmovupd " B0 ", %%zmm24\n\t" \
    "vmovupd " B1 ", %%zmm25\n\t" \
    "vmovupd " B2 ", %%zmm26\n\t" \
    "vmovupd " B3 ", %%zmm27\n\t"
#define DV_MULADD(A, S0, S1, S2, S3) \
    "vbroadcastsd " A ", %%zmm28\n\t" \
    "vmulpd %%zmm28, %%zmm24, %%zmm30\n\t" \
    "vaddpd %%zmm30, %%zmm" S0 ", %%zmm" S0 "\n\t" \
    "vmulpd %%zmm28, %%zmm25, %%zmm31\n\t" \
    "vaddpd %%zmm31, %%zmm" S1 ", %%zmm" S1 "\n\t" \
    "vmulpd %%zmm28, %%zmm26, %%zmm30\n\t" \
    "vaddpd %%zmm30, %%zmm" S2 ", %%zmm" S2 "\n\t" \
    "vmulpd %%zmm28, %%zmm27, %%zmm31\n\t" \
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

#undef DV_ROW
#undef DV_MULADD
#undef DV_STEP
#undef DV_C_ROW
#undef DV_C_STORE
#undef DV_C_ALL
#undef DV_PREFETCH_ROW
#undef DV_TILE_BODY
#undef DV_ZERO
#undef DV_ZERO_ROW
#undef DV_CLOBBERS
