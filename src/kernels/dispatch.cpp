// SPDX-License-Identifier: MIT
// Which level's kernels run: the CPU's level (the machine's word, machine.h) picks one read-only
// table of kernel pointers (levels.h), and the plain-named kernels call through it, each by the
// rule that the kernel list (kernel_list.h) gives it.
#include "kernels/kernels.h"
#include "kernels/levels.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {

#define DORVANE_LEVEL_TABLE_ADDRESS(name) &name##_level,
const table *const level_tables[kBuiltLevels] = {DORVANE_BUILT_LEVELS(DORVANE_LEVEL_TABLE_ADDRESS)};
#undef DORVANE_LEVEL_TABLE_ADDRESS

namespace {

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
DORVANE_NAMESPACE_END
