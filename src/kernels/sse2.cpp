// SPDX-License-Identifier: MIT
// The kernels of the SSE2 level: 2 doubles per vector. The baseline of every x86 build.
#include "kernels/levels.h"

#if defined(DORVANE_X86)
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <emmintrin.h>

#define DORVANE_TARGET "sse2"
#include "kernels/target.h"

namespace dorvane {
namespace levels {
namespace sse2 {

constexpr shape kShape = shapes::sse2;

namespace {

#include "kernels/vectors_sse2.h"
#include "kernels/shape_constants.h"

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

}  // namespace levels
}  // namespace dorvane

DORVANE_TARGET_END
#endif
