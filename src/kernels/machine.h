// SPDX-License-Identifier: MIT
// What the library knows of the machine it runs on, in one place (machine.cpp): the architecture,
// the CPU's instruction-set level (kernels.h) and the geometry of its first-level data cache and
// second-level cache as the blocking models them, asked of the CPU once per process and kept in
// one word; and whether the caller's floating-point state is IEEE's default. The algorithms
// receive these as values and test no architecture themselves. Reading the caches from the CPU,
// bringing them into bounds and packing the word are in pieces that the tests call one by one.
#ifndef DORVANE_KERNELS_MACHINE_H
#define DORVANE_KERNELS_MACHINE_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "build.h"
#include "kernels/contract.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {

// ---- The caches -------------------------------------------------------------------------------

using levels::cache_geometry;
using levels::caches;

// The bounds of every cache geometry the library works with. What the CPU reports is brought into
// them (within_bounds()), so that whatever it reports, a size derived from a geometry has a
// maximum known when the library is compiled, and a stack area sized by it stays within the
// budget. The smallest geometry is that of a CPU with a 16 KiB, 4-way first-level data cache and
// a 256 KiB, 4-way second level; the largest covers 64 KiB and 4 MiB (second-level caches shared
// by a cluster of small cores). The sets are always a power of two.
constexpr size_t kMinLineBytes = 32;
constexpr size_t kMaxLineBytes = 128;
constexpr size_t kMinWays = 4;
constexpr size_t kMaxWays = 24;
constexpr size_t kMinFirstLevelBytes = size_t{16} << 10;
constexpr size_t kMaxFirstLevelBytes = size_t{64} << 10;
constexpr size_t kMinSecondLevelBytes = size_t{256} << 10;
constexpr size_t kMaxSecondLevelBytes = size_t{4} << 20;

// What the library assumes where the CPU says nothing (other vendors, other architectures, a
// hypervisor that hides the cache leaves): a first-level data cache of 32 KiB, 8 ways, and a
// second-level cache of 1 MiB, 8 ways, lines of 64 bytes.
constexpr caches kDefaultCaches = {{size_t{32} << 10, 8, 64}, {size_t{1} << 20, 8, 64}};

// The first-level data cache and the second-level cache of this CPU, as it reports them (Intel's
// and AMD's cache leaves), within the bounds above; the defaults where it does not answer, and
// elsewhere than on x86. Asked of the CPU once per process, with its level, and kept in the
// machine's word. In the builds with cache presets, the calling thread's preset where it has one.
cache_geometry first_level_cache();
cache_geometry second_level_cache();
// Both: the source that the kernels whose blocking follows the caches ask (a cache_source).
caches current_caches();

// The caches as this CPU reports them, in bounds; the defaults where it does not answer. Three
// steps: the deterministic cache leaves, AMD's older leaves for what those did not describe, and
// bringing both into bounds.
caches ask_caches();

// A cache as the CPU describes it, not yet brought into bounds; bytes 0 where it says nothing.
// From the deterministic cache leaves (Intel's leaf 4, AMD's leaf 0x8000001D: ebx and ecx of one
// subleaf), and from AMD's older leaves (ecx of 0x80000005 for the first level, of 0x80000006 for
// the second).
cache_geometry from_cache_leaf(uint32_t ebx, uint32_t ecx);
cache_geometry from_amd_first_level(uint32_t ecx);
cache_geometry from_amd_second_level(uint32_t ecx);

// A reported cache brought into the bounds above for its level (1 or 2): the line a power of two
// from kMinLineBytes to kMaxLineBytes (else 64 bytes), the ways from kMinWays to kMaxWays, the
// sets a power of two (rounded down), halved or doubled until the bytes are in the level's bounds.
// A cache with no bytes or no ways is no answer: the level's default.
cache_geometry within_bounds(const cache_geometry &reported, int level);

// ---- The machine's word -----------------------------------------------------------------------

// The machine's word, 32 bits, 0 until some call has asked the CPU:
//   bits  0- 2  instruction-set level + 1 (1 straightforward ... 5 AVX-512), never 0 once asked
//   bits  3- 7  first level: ways (kMinWays .. kMaxWays)
//   bits  8-11  first level: log2 of the sets
//   bits 12-13  first level: log2 of the line bytes over kMinLineBytes (32 .. 128 bytes)
//   bits 14-18  second level: ways
//   bits 19-22  second level: log2 of the sets
//   bits 23-24  second level: log2 of the line bytes over kMinLineBytes
//   bits 25-31  zero
// A cache's bytes are ways * sets * line bytes; the bounds above keep every field in range.
// The level's field is read on every kernel call, so it is read here, inline.
constexpr unsigned kLevelShift = 0, kLevelBits = 3;
uint32_t pack_machine(int level, const caches &c);
inline int unpacked_level(uint32_t word) {
    return static_cast<int>((word >> kLevelShift) & ((1u << kLevelBits) - 1)) - 1;
}
caches unpacked_caches(uint32_t word);

// The word as the process keeps it, 0 until some call has asked. Asking costs a trip to the
// hypervisor on virtual machines (microseconds), so it is asked once; threads that ask at the
// same time compute the same value and store it atomically. 32 bits, so that the word is
// lock-free on 32-bit x86 too. Every kernel call reads it (machine_word()): declared hidden, as
// every name of the library is, so that a shared library reads it directly and not through its
// table of global addresses.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((visibility("hidden")))
#endif
extern std::atomic<uint32_t> kept_machine_word;

// Asks the CPU its instruction-set level (up to the highest level built) and its caches, packs
// them and keeps the word; returns it.
uint32_t ask_machine_word();

// The machine's word, asked of the CPU on the first call of the process. Read on every kernel
// call (kernels::active_isa()): the test here, the asking out of line.
inline uint32_t machine_word() {
    const uint32_t word = kept_machine_word.load(std::memory_order_relaxed);
    return word != 0 ? word : ask_machine_word();
}

// ---- The caller's arithmetic ------------------------------------------------------------------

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
DORVANE_NAMESPACE_END

#endif
