// SPDX-License-Identifier: MIT
// The machine's facts that the algorithms receive as values (platform.h).
#include "kernels/platform.h"

#if defined(DORVANE_X86)
#include <xmmintrin.h>
#endif

namespace dorvane {
namespace kernels {

cache_geometry second_level_cache() {
    return {size_t{1} << 20, 8, 64};
}

bool default_arithmetic() {
#if defined(DORVANE_X86)
    return (_mm_getcsr() & 0xE040u) == 0;  // rounding control, flush to zero, denormals are zero
#else
    return false;
#endif
}

}  // namespace kernels
}  // namespace dorvane
