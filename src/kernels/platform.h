// SPDX-License-Identifier: MIT
// What the library knows of the machine it runs on, in one place: the architecture, the CPU's
// instruction-set level (kernels.h), the second-level cache as the blocking models it, and
// whether the caller's floating-point state is IEEE's default. The algorithms receive these as
// values and test no architecture themselves.
#ifndef DORVANE_KERNELS_PLATFORM_H
#define DORVANE_KERNELS_PLATFORM_H

#include <stddef.h>

#include "build.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define DORVANE_X86 1
#endif

namespace dorvane {
namespace kernels {

// A set-associative cache: `bytes` in all, `ways` lines per set, lines of `line_bytes`.
struct cache_geometry {
    size_t bytes;
    size_t ways;
    size_t line_bytes;

    size_t sets() const { return bytes / (ways * line_bytes); }
};

// The second-level cache that the blocking is shaped for: 1 MiB, 8 ways, lines of 64 bytes
// (2048 sets), on every CPU for now.
cache_geometry second_level_cache();

// Whether the arithmetic is IEEE's default: rounding to nearest, subnormals neither flushed nor
// read as zero (the caller's floating-point state, which the library never changes). Asked of
// the floating-point control register on every call, since the caller may change it between
// calls; elsewhere than on x86 the state is not asked, and the answer is no.
bool default_arithmetic();

}  // namespace kernels
}  // namespace dorvane

#endif
