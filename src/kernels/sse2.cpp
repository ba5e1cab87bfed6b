// SPDX-License-Identifier: MIT
// The kernels of the SSE2 level: 2 doubles per vector. The baseline of every x86 build.
#include "kernels/levels.h"
#include "values.h"

#if defined(DORVANE_X86)
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <emmintrin.h>

#define DORVANE_TARGET "sse2"
#include "kernels/target.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {
namespace sse2 {
namespace {

#include "kernels/vectors_sse2.h"

// The product's register tile (kRows rows by kVectors vectors) and the rows of the tiles of
// products narrower than one tile; the block of b packed on the stack (up to kDepth rows by kWidth
// columns: 32 KiB) and the rows of a swept over it; the columns of one strip of the back
// substitution, in vectors; the blocks of the transposes.
#if defined(DORVANE_WIDE_REGISTERS)
constexpr size_t kRows = 4;  // of 16 vector registers
constexpr size_t kVectors = 2;
constexpr size_t kStripVectors = 8;
#else
constexpr size_t kRows = 2;  // of 8 vector registers
constexpr size_t kVectors = 2;
constexpr size_t kStripVectors = 4;
#endif
constexpr size_t kNarrowRows = kRows;
constexpr size_t kDepth = 128;
constexpr size_t kWidth = 32;
constexpr size_t kCacheLeft = 0;
constexpr size_t kProductDepth = kDepth;
constexpr size_t kHeight = 128;
constexpr size_t kTransposeBlock = 32;

#include "kernels/elementwise_body.h"
#include "kernels/gemm_body.h"
#include "kernels/elimination_body.h"
#include "kernels/substitution_body.h"
#include "kernels/groups_sse2.h"
#include "kernels/transpose_body.h"

}  // namespace
}  // namespace sse2

#define DORVANE_LEVEL sse2
#include "kernels/level_table.h"

}  // namespace kernels
DORVANE_NAMESPACE_END

DORVANE_TARGET_END
#endif
