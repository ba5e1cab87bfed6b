// SPDX-License-Identifier: MIT
// The generic level: the shared kernel bodies over the compiler's own 2-lane vector type, for
// every architecture, compiled for the build's baseline. It is the fast level wherever no level
// of the architecture's own exists (64-bit ARM, say), and it reads memory as the faster levels do:
// the product takes rows of b, packed, never columns.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "kernels/levels.h"

namespace dorvane {
namespace levels {
namespace generic {

constexpr shape kShape = shapes::generic;

namespace {

#include "kernels/vectors_generic.h"
#include "kernels/shape_constants.h"

// 4 x 4 groups of the transposes, moved as 8-byte patterns.
constexpr size_t kGroup = 4;

struct group {
    uint64_t row[4][4];
};

inline group load_transposed(const double *src, size_t n) {
    group g;
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < 4; ++j) {
            memcpy(&g.row[j][i], src + i * n + j, sizeof(double));
        }
    }
    return g;
}

inline void store_group(double *dst, size_t n, const group &g) {
    for (size_t j = 0; j < 4; ++j) {
        memcpy(dst + j * n, g.row[j], sizeof g.row[j]);
    }
}

#include "kernels/elementwise_body.h"
#include "kernels/gemm_body.h"
#include "kernels/elimination_body.h"
#include "kernels/substitution_body.h"
#include "kernels/transpose_body.h"

}  // namespace
}  // namespace generic

#define DORVANE_LEVEL generic
#include "kernels/level_table.h"

}  // namespace levels
}  // namespace dorvane
