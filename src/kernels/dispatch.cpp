// SPDX-License-Identifier: MIT
// Which level's kernels run: the CPU's features pick one read-only table of kernel pointers
// (levels.h), and the plain-named kernels call through it, each by the rule that the kernel list
// (kernel_list.h) gives it.
#include <stdint.h>

#include <atomic>

#include "kernels/kernels.h"
#include "kernels/levels.h"
#include "kernels/machine.h"

#if defined(DORVANE_X86) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace dorvane {
namespace kernels {

#define DORVANE_LEVEL_TABLE_ADDRESS(name) &name##_level,
const table *const level_tables[kBuiltLevels] = {DORVANE_BUILT_LEVELS(DORVANE_LEVEL_TABLE_ADDRESS)};
#undef DORVANE_LEVEL_TABLE_ADDRESS

namespace {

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

// The library's one word: the CPU's level (ask_cpu()) and its caches' geometry (ask_caches()),
// packed (machine.h), 0 until some call has asked. Asking costs a trip to the hypervisor on
// virtual machines (microseconds), so it is asked once; threads that ask at the same time compute
// the same value and store it atomically. 32 bits, so that the word is lock-free on 32-bit x86 too.
std::atomic<uint32_t> machine{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the machine's word needs no lock");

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
    return *level_tables[static_cast<int>(level)];
}

// The levels' rules of the kernel list. Element-wise work that is too short to repay looking up
// the CPU's level (fewer than `threshold` elements) runs at small_isa().
isa baseline_below(size_t count, size_t threshold) {
    return count < threshold ? small_isa() : active_isa();
}

// Work too small to gain from blocks and register groups (transposes of fewer than `threshold` rows)
// runs the plain loops, without looking up the CPU's level.
isa portable_below(size_t count, size_t threshold) {
    return count < threshold ? isa::portable : active_isa();
}

isa active() {
    return active_isa();
}

}  // namespace

uint32_t machine_word() {
    uint32_t word = machine.load(std::memory_order_relaxed);
    if (word == 0) {
        word = pack_machine(static_cast<int>(clamp(ask_cpu())), ask_caches());
        machine.store(word, std::memory_order_relaxed);
    }
    return word;
}

isa cpu_isa() {
    return static_cast<isa>(unpacked_level(machine_word()));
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

// The plain-named kernels: each checks its precondition (in the test builds) and calls its level's
// kernel.
#define DORVANE_KERNEL(name, parameters, arguments, level, precondition) \
    void name parameters {                                               \
        DORVANE_KERNEL_EXPECTS(precondition);                            \
        at(level).name arguments;                                        \
    }
#include "kernels/kernel_list.h"
#undef DORVANE_KERNEL

}  // namespace kernels
}  // namespace dorvane
