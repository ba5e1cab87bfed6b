// SPDX-License-Identifier: MIT
// What the library knows of the machine it runs on, in one place: the architecture, the CPU's
// instruction-set level (kernels.h), its first-level data cache and second-level cache as the
// blocking models them, and whether the caller's floating-point state is IEEE's default. The
// algorithms receive these as values and test no architecture themselves.
#ifndef DORVANE_KERNELS_PLATFORM_H
#define DORVANE_KERNELS_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include "build.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define DORVANE_X86 1
#elif defined(__aarch64__) || defined(_M_ARM64)
#define DORVANE_ARM64 1
#endif

// The register file that the x86 kernels' shapes are chosen for: defined where they have the wide
// one of 64-bit x86 (16 general registers; 16 vector registers, 32 with AVX-512), undefined where
// they have the narrow one of 32-bit x86 (8 of each). The register tiles of the products, the rows
// of the tiles narrower than one, the widest strips of the back substitution and the AVX-512
// product's assembly tile all follow it, and nothing else tests the architecture for them. A
// build that says so (DORVANE_BUILD_NARROW_KERNELS, the CMake option DORVANE_NARROW_KERNELS)
// compiles the narrow shapes on x86-64, held to the narrow register file, so that the kernels
// that only the 32-bit library ships run on 64-bit machines too (docs/windows.md). What belongs
// to the ABI (the width of size_t, the stack's alignment on entry) does not follow it.
#if (defined(__x86_64__) || defined(_M_X64)) && !DORVANE_BUILD_NARROW_KERNELS
#define DORVANE_WIDE_REGISTERS 1
#endif
#if DORVANE_BUILD_NARROW_KERNELS && !(defined(__x86_64__) || defined(_M_X64))
#error "the narrow kernels are compiled on x86-64 only: a 32-bit x86 build has them already"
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

// The bounds of every cache geometry the library works with. What the CPU reports is brought into
// them (machine.h), so that whatever it reports, a size derived from a geometry has a maximum
// known when the library is compiled, and a stack area sized by it stays within the budget. The
// smallest geometry is that of a CPU with a 16 KiB, 4-way first-level data cache and a 256 KiB,
// 4-way second level; the largest covers 64 KiB and 4 MiB (second-level caches shared by a
// cluster of small cores). The sets are always a power of two.
constexpr size_t kMinLineBytes = 32;
constexpr size_t kMaxLineBytes = 128;
constexpr size_t kMinWays = 4;
constexpr size_t kMaxWays = 24;
constexpr size_t kMinFirstLevelBytes = size_t{16} << 10;
constexpr size_t kMaxFirstLevelBytes = size_t{64} << 10;
constexpr size_t kMinSecondLevelBytes = size_t{256} << 10;
constexpr size_t kMaxSecondLevelBytes = size_t{4} << 20;

// The first-level data cache and the second-level cache of this CPU, as it reports them (Intel's
// and AMD's cache leaves), within the bounds above; where it does not answer, and elsewhere than
// on x86, 32 KiB with 8 ways and 1 MiB with 8 ways, lines of 64 bytes. Asked of the CPU once per
// process, with its level, and kept in the same word (kernels.h).
cache_geometry first_level_cache();
cache_geometry second_level_cache();

// The bits of the floating-point control register that change a result. x86 (MXCSR): the
// rounding control (13-14), flush to zero (15), denormals are zero (6). ARM64 (FPCR): the rounding
// mode (22-23), flush to zero (24), default NaN (25), and, where the CPU has the alternate
// floating-point behaviour, input flush to zero (0) and alternate handling (1), which read as
// zero elsewhere.
constexpr uint32_t kResultBitsMxcsr = 0xE040u;
constexpr uint64_t kResultBitsFpcr = 0x03C00003u;

// Whether the arithmetic is IEEE's default: rounding to nearest, subnormals neither flushed nor
// read as zero, NaNs carried through (the caller's floating-point state, which the library never
// changes). Asked of the floating-point control register on every call, since the caller may
// change it between calls; on other architectures the state is not asked, and the answer is no.
// The fast paths that rely on the default arithmetic (a sum from +0.0 never becomes -0.0, x + 0.0
// is x) step aside when it is not.
bool default_arithmetic();

}  // namespace kernels
}  // namespace dorvane

#endif
