// SPDX-License-Identifier: MIT
// The kernels of the AVX2 level: 4 doubles per vector. The transposes move 4 x 4 groups through
// SSE2 registers, as at the SSE2 level.
#include "kernels/levels.h"
#include "values.h"

#if defined(DORVANE_X86)
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <immintrin.h>

#define DORVANE_TARGET "avx2"
#include "kernels/target.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {
namespace avx2 {
namespace {

#include "kernels/vectors_avx2.h"

// As at the SSE2 level (sse2.cpp).
#if defined(DORVANE_WIDE_REGISTERS)
constexpr size_t kRows = 6;  // of 16 vector registers
constexpr size_t kVectors = 2;
constexpr size_t kStripVectors = 8;
#else
constexpr size_t kRows = 2;  // of 8 vector registers
constexpr size_t kVectors = 2;
constexpr size_t kStripVectors = 4;
#endif
constexpr size_t kNarrowRows = kRows;
// b's block up to 64 x 32, 16 KiB: the first-level cache less 16 KiB (as at the AVX-512 level);
// strips of c of 512 rows.
constexpr size_t kDepth = 64;
constexpr size_t kWidth = 32;
constexpr size_t kCacheLeft = size_t{16} << 10;
constexpr size_t kProductDepth = kDepth;
constexpr size_t kHeight = 512;
constexpr size_t kTransposeBlock = 32;

#include "kernels/elementwise_body.h"
#include "kernels/gemm_body.h"
#include "kernels/elimination_body.h"
#include "kernels/substitution_body.h"
#include "kernels/groups_sse2.h"
#include "kernels/transpose_body.h"

}  // namespace
}  // namespace avx2

#define DORVANE_LEVEL avx2
#include "kernels/level_table.h"

}  // namespace kernels
DORVANE_NAMESPACE_END

DORVANE_TARGET_END
#endif
