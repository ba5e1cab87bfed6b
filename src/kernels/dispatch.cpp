// SPDX-License-Identifier: MIT
// Which level's kernels run: the CPU's features pick one read-only table of kernel pointers
// (levels.h), and the plain-named kernels call through it.
#include <stdint.h>

#include <atomic>

#include "kernels/kernels.h"
#include "kernels/levels.h"

#if defined(DORVANE_X86) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace dorvane {
namespace kernels {
namespace {

#if defined(DORVANE_X86)
const table *const kLevels[] = {&portable_level, &generic_level, &sse2_level, &avx2_level, &avx512_level};
#else
const table *const kLevels[] = {&portable_level, &generic_level};
#endif
constexpr isa kHighestBuilt = static_cast<isa>(sizeof kLevels / sizeof kLevels[0] - 1);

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

// The answer of ask_cpu(), -1 until some call has asked. Asking costs a trip to the hypervisor
// on virtual machines (microseconds), so it is asked once; threads that ask at the same time
// compute the same value and store it atomically.
std::atomic<int> cpu_level{-1};

isa clamp(isa level) {
    return level > kHighestBuilt ? kHighestBuilt : level;
}

// The level for element-wise work too short to repay looking up the CPU's: the baseline of the
// build (SSE2 on x86, the generic level elsewhere), or lower where this call must run lower.
isa small_isa() {
    if (build::kStraightforward) {
        return isa::portable;
    }
#if defined(DORVANE_X86)
    const isa baseline = isa::sse2;
#else
    const isa baseline = isa::generic;
#endif
    if constexpr (build::kLevelCap) {
        return level_cap() < baseline ? level_cap() : baseline;
    }
    return baseline;
}

const table &at(isa level) {
    return *kLevels[static_cast<int>(level)];
}

// Element-wise calls below this many elements run at small_isa().
constexpr size_t kSmall = 64;

// Transposes of fewer rows than this (out of place, in place) gain nothing from blocks and
// register groups: the plain loops run, without looking up the CPU's level.
constexpr size_t kSmallTranspose = 8;
constexpr size_t kSmallTransposeInPlace = 32;

}  // namespace

isa cpu_isa() {
    int level = cpu_level.load(std::memory_order_relaxed);
    if (level < 0) {
        level = static_cast<int>(clamp(ask_cpu()));
        cpu_level.store(level, std::memory_order_relaxed);
    }
    return static_cast<isa>(level);
}

isa active_isa() {
    if (build::kStraightforward) {
        return isa::portable;
    }
    const isa level = cpu_isa();
    if constexpr (build::kLevelCap) {
        return level_cap() < level ? level_cap() : level;
    }
    return level;
}

void add(size_t n, const double *a, const double *b, double *out) {
    at(n < kSmall ? small_isa() : active_isa()).add(n, a, b, out);
}

void subtract(size_t n, const double *a, const double *b, double *out) {
    at(n < kSmall ? small_isa() : active_isa()).subtract(n, a, b, out);
}

void scale(size_t n, double s, const double *x, double *out) {
    at(n < kSmall ? small_isa() : active_isa()).scale(n, s, x, out);
}

void multiply(size_t m, size_t n, size_t p, const double *a, const double *b, double *c) {
    DORVANE_KERNEL_EXPECTS(m != 0 && n != 0 && p != 0);
    at(active_isa()).multiply(m, n, p, a, b, c);
}

void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b,
                  size_t ldb, double *c, size_t ldc) {
    DORVANE_KERNEL_EXPECTS(m == 0 || n == 0 || p == 0 || (lda >= n && ldb >= p && ldc >= p));
    at(active_isa()).multiply_add(m, n, p, a, lda, b, ldb, c, ldc);
}

void transpose_copy(size_t n, const double *src, double *dst) {
    DORVANE_KERNEL_EXPECTS(src != dst || n == 0);
    at(n < kSmallTranspose ? isa::portable : active_isa()).transpose_copy(n, src, dst);
}

void transpose_in_place(size_t n, double *m) {
    at(n < kSmallTransposeInPlace ? isa::portable : active_isa()).transpose_in_place(n, m);
}

void add_scaled_row(size_t n, double f, const double *src, double *dst) {
    at(active_isa()).add_scaled_row(n, f, src, dst);
}

void divide_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x,
                 size_t ldx) {
    DORVANE_KERNEL_EXPECTS(rows == 0 || count == 0 || (lda >= count && ldu >= count && ldx >= count));
    at(active_isa()).divide_rows(rows, count, a, lda, u, ldu, x, ldx);
}

void eliminate_below(size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                     bool keep_first, size_t *largest) {
    DORVANE_KERNEL_EXPECTS(rows == 0 || ld >= width);
    DORVANE_KERNEL_EXPECTS(largest == nullptr || (rows >= 1 && width >= 2));
    at(active_isa()).eliminate_below(rows, width, p, pivot, below, ld, keep_first, largest);
}

void row_factors(size_t count, const double *pivots, const double *x, double *f) {
    at(active_isa()).row_factors(count, pivots, x, f);
}

void factors_and_residues(size_t count, const double *pivots, double *x, double *f) {
    at(active_isa()).factors_and_residues(count, pivots, x, f);
}

void solve_upper(size_t n, size_t p, const double *u, size_t ldu, double *x, size_t ldx, size_t split, double *y,
                 size_t ldy) {
    DORVANE_KERNEL_EXPECTS(n == 0 || p == 0 || (ldu >= n && ldx >= p && x != u));
    DORVANE_KERNEL_EXPECTS(split >= n || p == 0 || (y != nullptr && ldy >= p && y != x));
    at(active_isa()).solve_upper(n, p, u, ldu, x, ldx, split, y, ldy);
}

}  // namespace kernels
}  // namespace dorvane
