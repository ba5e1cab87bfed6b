// SPDX-License-Identifier: MIT
// What the library asks of the CPU once per process and keeps in its one word: the instruction-set
// level and the geometry of the first-level data cache and of the second-level cache. The word is
// in dispatch.cpp; reading the caches from the CPU, bringing them into the bounds of platform.h
// and packing everything into 32 bits is here (platform.cpp), in pieces that the tests call one
// by one.
#ifndef DORVANE_KERNELS_MACHINE_H
#define DORVANE_KERNELS_MACHINE_H

#include <stdint.h>

#include "build.h"
#include "kernels/platform.h"

namespace dorvane {
namespace kernels {

// The two caches the blocking is shaped for.
struct caches {
    cache_geometry first;   // first-level data cache
    cache_geometry second;  // second-level cache
};

// What the library assumes where the CPU says nothing (other vendors, other architectures, a
// hypervisor that hides the cache leaves): a first-level data cache of 32 KiB, 8 ways, and a
// second-level cache of 1 MiB, 8 ways, lines of 64 bytes.
constexpr caches kDefaultCaches = {{size_t{32} << 10, 8, 64}, {size_t{1} << 20, 8, 64}};

// The machine's word, 32 bits, 0 until some call has asked the CPU:
//   bits  0- 2  instruction-set level + 1 (1 portable ... 5 AVX-512), never 0 once asked
//   bits  3- 7  first level: ways (kMinWays .. kMaxWays)
//   bits  8-11  first level: log2 of the sets
//   bits 12-13  first level: log2 of the line bytes - 5 (32 .. 128 bytes)
//   bits 14-18  second level: ways
//   bits 19-22  second level: log2 of the sets
//   bits 23-24  second level: log2 of the line bytes - 5
//   bits 25-31  zero
// A cache's bytes are ways * sets * line bytes; the bounds of platform.h keep every field in range.
uint32_t pack_machine(int level, const caches &c);
int unpacked_level(uint32_t word);
caches unpacked_caches(uint32_t word);

// The machine's word, asked of the CPU on the first call of the process (dispatch.cpp).
uint32_t machine_word();

// A cache as the CPU describes it, not yet brought into bounds; bytes 0 where it says nothing.
// From the deterministic cache leaves (Intel's leaf 4, AMD's leaf 0x8000001D: ebx and ecx of one
// subleaf), and from AMD's older leaves (ecx of 0x80000005 for the first level, of 0x80000006 for
// the second).
cache_geometry from_cache_leaf(uint32_t ebx, uint32_t ecx);
cache_geometry from_amd_first_level(uint32_t ecx);
cache_geometry from_amd_second_level(uint32_t ecx);

// A reported cache brought into the bounds of platform.h for its level (1 or 2): the line a power
// of two from kMinLineBytes to kMaxLineBytes (else 64 bytes), the ways from kMinWays to kMaxWays,
// the sets a power of two (rounded down), halved or doubled until the bytes are in the level's
// bounds. A cache with no bytes or no ways is no answer: the level's default.
cache_geometry within_bounds(const cache_geometry &reported, int level);

// The caches as this CPU reports them, in bounds; the defaults where it does not answer.
caches ask_caches();

// Only in the build whose cache geometry each thread may choose, defined by that build's own
// source: the caches the calling thread runs under, or null for the machine's.
const caches *preset_caches();

}  // namespace kernels
}  // namespace dorvane

#endif
