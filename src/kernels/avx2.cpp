// SPDX-License-Identifier: MIT
// The kernels of the AVX2 level: 4 doubles per vector. The transposes move 4 x 4 groups through
// SSE2 registers, as at the SSE2 level.
#include "kernels/levels.h"

#if defined(DORVANE_X86)
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <immintrin.h>

#define DORVANE_TARGET "avx2"
#include "kernels/target.h"

namespace dorvane {
namespace levels {
namespace avx2 {

constexpr shape kShape = shapes::avx2;

namespace {

#include "kernels/vectors_avx2.h"
#include "kernels/shape_constants.h"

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

}  // namespace levels
}  // namespace dorvane

DORVANE_TARGET_END
#endif
