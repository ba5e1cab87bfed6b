// SPDX-License-Identifier: MIT
// The machine's facts (machine.h): the CPU's level and caches as the CPU answers, the caches
// brought into bounds and packed with the level into the machine's word, and the caller's
// arithmetic as the floating-point control register holds it.
#include "kernels/machine.h"

#include "kernels/kernels.h"
#if DORVANE_BUILD_CACHE_PRESETS
#include "seams.h"
#endif

#if defined(DORVANE_X86)
#include <xmmintrin.h>
#if defined(__GNUC__)
#include <cpuid.h>
#endif
#endif

DORVANE_NAMESPACE_BEGIN
namespace kernels {
namespace {

constexpr bool is_power_of_two(size_t x) {
    return x != 0 && (x & (x - 1)) == 0;
}

constexpr unsigned log2_of(size_t power_of_two) {
    unsigned e = 0;
    while ((size_t{1} << e) < power_of_two) {
        ++e;
    }
    return e;
}

// The fields of the word: shift and width of each (machine.h; the level's there).
constexpr unsigned kWaysBits = 5, kSetsBits = 4, kLineBits = 2;
constexpr unsigned kFirstShift = 3;    // ways, then sets, then line
constexpr unsigned kSecondShift = 14;
constexpr unsigned kCacheBits = kWaysBits + kSetsBits + kLineBits;
static_assert(kFirstShift == kLevelShift + kLevelBits && kSecondShift == kFirstShift + kCacheBits &&
                  kSecondShift + kCacheBits <= 32,
              "the fields follow each other in 32 bits");
static_assert(kMaxWays < (1u << kWaysBits), "the ways fit their field");
static_assert(log2_of(kMaxSecondLevelBytes / (kMinWays * kMinLineBytes)) < (1u << kSetsBits),
              "the log2 of the sets fits its field");
static_assert(log2_of(kMaxLineBytes) - log2_of(kMinLineBytes) < (1u << kLineBits),
              "the line's log2 above the shortest line's fits its field");
// With the upper bound of the bytes at least twice the lower and one set of the most ways and the
// longest lines within the lower bound, every ways and line in bounds have a power-of-two count of
// sets whose bytes are within the bounds.
static_assert(kMaxFirstLevelBytes >= 2 * kMinFirstLevelBytes && kMaxSecondLevelBytes >= 2 * kMinSecondLevelBytes &&
                  kMaxWays * kMaxLineBytes <= kMinFirstLevelBytes && kMinFirstLevelBytes <= kMinSecondLevelBytes,
              "every geometry in bounds has power-of-two sets");

constexpr uint32_t field(uint32_t word, unsigned shift, unsigned bits) {
    return (word >> shift) & ((1u << bits) - 1);
}

uint32_t pack_cache(const cache_geometry &c) {
    return static_cast<uint32_t>(c.ways) | log2_of(c.sets()) << kWaysBits |
           (log2_of(c.line_bytes) - log2_of(kMinLineBytes)) << (kWaysBits + kSetsBits);
}

cache_geometry unpack_cache(uint32_t word, unsigned shift) {
    const size_t ways = field(word, shift, kWaysBits);
    const size_t sets = size_t{1} << field(word, shift + kWaysBits, kSetsBits);
    const size_t line = kMinLineBytes << field(word, shift + kWaysBits + kSetsBits, kLineBits);
    return {ways * sets * line, ways, line};
}

// AMD's encoding of the second level's ways in leaf 0x80000006 (0 for "disabled", reserved codes,
// and 9, "see leaf 0x8000001D"); 0xF is fully associative, one set.
size_t amd_ways(uint32_t code, size_t bytes, size_t line) {
    static const unsigned char ways[16] = {0, 1, 2, 3, 4, 6, 8, 0, 16, 0, 32, 48, 64, 96, 128, 0};
    if (code == 0xF) {
        return line != 0 ? bytes / line : 0;
    }
    return ways[code];
}

#if defined(DORVANE_X86) && defined(__GNUC__)
// Who made the CPU, and the highest standard and extended leaves it answers.
struct cpu_vendor {
    bool intel;
    bool amd;  // or Hygon, whose leaves are AMD's
    unsigned max_leaf;
    unsigned max_extended;
};

cpu_vendor ask_vendor() {
    unsigned eax = 0;
    // The vendor's name in ebx, edx, ecx ("GenuineIntel", "AuthenticAMD", "HygonGenuine"),
    // compared as the registers hold it: the DLL calls no string functions of a runtime.
    unsigned vendor[3] = {0, 0, 0};
    const unsigned max_leaf = static_cast<unsigned>(__get_cpuid_max(0, nullptr));  // int in clang's cpuid.h
    if (max_leaf != 0) {
        __cpuid(0, eax, vendor[0], vendor[2], vendor[1]);
    }
    const auto vendor_is = [&vendor](unsigned b, unsigned d, unsigned c) {
        return vendor[0] == b && vendor[1] == d && vendor[2] == c;
    };
    const bool intel = vendor_is(signature_INTEL_ebx, signature_INTEL_edx, signature_INTEL_ecx);
    const bool amd = vendor_is(signature_AMD_ebx, signature_AMD_edx, signature_AMD_ecx) ||
                     vendor_is(0x6f677948u, 0x6e65476eu, 0x656e6975u);  // "Hygo" "nGen" "uine"
    return {intel, amd, max_leaf, static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr))};
}

// The first step: the first-level data cache and the second-level cache as the deterministic
// cache leaves describe them (Intel's leaf 4; AMD's leaf 0x8000001D, where the CPU has the
// topology extensions); bytes 0 for a level they do not describe, or where there are none.
caches from_deterministic_leaves(const cpu_vendor &cpu) {
    cache_geometry first{0, 0, 0};
    cache_geometry second{0, 0, 0};
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    unsigned leaf = 0;
    if (cpu.intel && cpu.max_leaf >= 4) {
        leaf = 4;
    } else if (cpu.amd && cpu.max_extended >= 0x8000001Du &&
               __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 &&
               (ecx & (1u << 22)) != 0) {  // topology extensions: leaf 0x8000001D
        leaf = 0x8000001Du;
    }
    // The subleaves list the caches until one of type 0; a hypervisor may repeat one forever.
    for (unsigned sub = 0; leaf != 0 && sub < 16; ++sub) {
        __cpuid_count(leaf, sub, eax, ebx, ecx, edx);
        const unsigned type = eax & 0x1f;  // 1 data, 2 instructions, 3 unified
        const unsigned cache_level = (eax >> 5) & 0x7;
        if (type == 0) {
            break;
        }
        if (type == 2) {
            continue;
        }
        if (cache_level == 1 && first.bytes == 0) {
            first = from_cache_leaf(ebx, ecx);
        } else if (cache_level == 2 && second.bytes == 0) {
            second = from_cache_leaf(ebx, ecx);
        }
    }
    return {first, second};
}

// The second step, on AMD's CPUs: AMD's older leaves, for the levels that leaf 0x8000001D did
// not describe or where it is missing.
caches with_amd_older_leaves(const cpu_vendor &cpu, const caches &reported) {
    caches c = reported;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (c.first.bytes == 0 && cpu.max_extended >= 0x80000005u) {
        __cpuid(0x80000005u, eax, ebx, ecx, edx);
        c.first = from_amd_first_level(ecx);
    }
    if (c.second.bytes == 0 && cpu.max_extended >= 0x80000006u) {
        __cpuid(0x80000006u, eax, ebx, ecx, edx);
        c.second = from_amd_second_level(ecx);
    }
    return c;
}
#endif

// The last step: both caches brought into bounds, each for its level; the defaults where the CPU
// did not answer.
caches caches_within_bounds(const caches &reported) {
    return {within_bounds(reported.first, 1), within_bounds(reported.second, 2)};
}

// The CPU's level, asked of the CPU itself: its feature flags, and whether the operating system
// saves the registers of the wider levels (XCR0). Only locals: nothing here depends on start-up
// code of a runtime having run.
isa ask_cpu() {
#if defined(DORVANE_X86) && defined(__GNUC__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (edx & bit_SSE2) == 0) {
        return isa::generic;
    }
    const bool os_saves_state = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0;
    if (!os_saves_state) {
        return isa::sse2;
    }
    unsigned xcr0_low = 0;
    unsigned xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    const unsigned ymm_state = 0x6;   // SSE and AVX state
    const unsigned zmm_state = 0xe6;  // and the opmask and both halves of the AVX-512 registers
    unsigned leaf7_ebx = 0;
    if (__get_cpuid_count(7, 0, &eax, &leaf7_ebx, &ecx, &edx) == 0) {
        return isa::sse2;
    }
    if ((leaf7_ebx & bit_AVX512F) != 0 && (xcr0_low & zmm_state) == zmm_state) {
        return isa::avx512;
    }
    if ((leaf7_ebx & bit_AVX2) != 0 && (xcr0_low & ymm_state) == ymm_state) {
        return isa::avx2;
    }
    return isa::sse2;
#else
    return isa::generic;
#endif
}

// The level the library runs at most: the CPU's, or the highest built where the CPU runs more.
isa clamp(isa level) {
    return level > kHighestBuilt ? kHighestBuilt : level;
}

}  // namespace

uint32_t pack_machine(int level, const caches &c) {
    return static_cast<uint32_t>(level + 1) << kLevelShift | pack_cache(c.first) << kFirstShift |
           pack_cache(c.second) << kSecondShift;
}

caches unpacked_caches(uint32_t word) {
    return {unpack_cache(word, kFirstShift), unpack_cache(word, kSecondShift)};
}

cache_geometry from_cache_leaf(uint32_t ebx, uint32_t ecx) {
    const size_t line = (ebx & 0xfff) + 1;
    const size_t partitions = ((ebx >> 12) & 0x3ff) + 1;
    const size_t ways = (ebx >> 22) + 1;
    const size_t sets = size_t{ecx} + 1;
    // Lines that share a tag (partitions) count as sets of their own.
    return {ways * partitions * line * sets, ways, line};
}

cache_geometry from_amd_first_level(uint32_t ecx) {
    const size_t bytes = size_t{ecx >> 24} << 10;
    const size_t line = ecx & 0xff;
    const uint32_t ways = (ecx >> 16) & 0xff;
    return {bytes, ways == 0xff ? (line != 0 ? bytes / line : 0) : ways, line};
}

cache_geometry from_amd_second_level(uint32_t ecx) {
    const size_t bytes = size_t{ecx >> 16} << 10;
    const size_t line = ecx & 0xff;
    return {bytes, amd_ways((ecx >> 12) & 0xf, bytes, line), line};
}

cache_geometry within_bounds(const cache_geometry &reported, int level) {
    const cache_geometry fallback = level == 1 ? kDefaultCaches.first : kDefaultCaches.second;
    if (reported.bytes == 0 || reported.ways == 0) {
        return fallback;
    }
    const size_t min_bytes = level == 1 ? kMinFirstLevelBytes : kMinSecondLevelBytes;
    const size_t max_bytes = level == 1 ? kMaxFirstLevelBytes : kMaxSecondLevelBytes;
    const size_t line = is_power_of_two(reported.line_bytes) && reported.line_bytes >= kMinLineBytes &&
                                reported.line_bytes <= kMaxLineBytes
                            ? reported.line_bytes
                            : fallback.line_bytes;
    const size_t ways = reported.ways < kMinWays ? kMinWays : reported.ways > kMaxWays ? kMaxWays : reported.ways;
    const size_t reported_sets = reported.bytes / (ways * line);
    size_t sets = 1;
    while (sets * 2 <= reported_sets && ways * sets * line < max_bytes) {
        sets *= 2;
    }
    while (ways * sets * line > max_bytes) {
        sets /= 2;
    }
    while (ways * sets * line < min_bytes) {
        sets *= 2;
    }
    return {ways * sets * line, ways, line};
}

caches ask_caches() {
    caches reported{{0, 0, 0}, {0, 0, 0}};
#if defined(DORVANE_X86) && defined(__GNUC__)
    const cpu_vendor cpu = ask_vendor();
    reported = from_deterministic_leaves(cpu);
    if (cpu.amd) {
        reported = with_amd_older_leaves(cpu, reported);
    }
#endif
    return caches_within_bounds(reported);
}

caches current_caches() {
#if DORVANE_BUILD_CACHE_PRESETS
    if (const caches *preset = preset_caches()) {
        return *preset;
    }
#endif
    return unpacked_caches(machine_word());
}

cache_geometry first_level_cache() {
    return current_caches().first;
}

cache_geometry second_level_cache() {
    return current_caches().second;
}

bool default_arithmetic() {
#if defined(DORVANE_X86)
    return (_mm_getcsr() & kResultBitsMxcsr) == 0;
#elif defined(DORVANE_ARM64) && defined(__GNUC__)
    uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & kResultBitsFpcr) == 0;
#else
    return false;
#endif
}

std::atomic<uint32_t> kept_machine_word{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the machine's word needs no lock");

uint32_t ask_machine_word() {
    const uint32_t word = pack_machine(static_cast<int>(clamp(ask_cpu())), ask_caches());
    kept_machine_word.store(word, std::memory_order_relaxed);
    return word;
}

}  // namespace kernels
DORVANE_NAMESPACE_END
