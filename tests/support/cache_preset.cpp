// SPDX-License-Identifier: MIT
// Compiled into the test builds whose cache geometry each thread may choose (CACHE_PRESETS in
// cmake/DorvaneBuilds.cmake): the presets' geometries, the calling thread's choice, and the C
// function that makes it, <namespace>_cache_preset().
#include <stdint.h>
#include <stdlib.h>

#include "cache_presets.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {
namespace {

constexpr size_t kKiB = 1024;

// In the order of kCachePresetNames; the machine's entry is never read.
constexpr caches kPresets[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{48 * kKiB, 12, 64}, {2048 * kKiB, 16, 64}},
    {{32 * kKiB, 8, 64}, {1024 * kKiB, 8, 64}},
    kDefaultCaches,
    {{kMinFirstLevelBytes, kMinWays, 64}, {kMinSecondLevelBytes, kMinWays, 64}},
};
static_assert(sizeof kPresets / sizeof kPresets[0] == kCachePresetCount, "one geometry per preset name");

thread_local int preset = 0;

}  // namespace

const caches *preset_caches() {
    return preset == 0 ? nullptr : &kPresets[preset];
}

}  // namespace kernels
DORVANE_NAMESPACE_END

// The calling thread's cache geometry from now on (an index into kCachePresetNames); returns the
// one it had. An index outside the presets is a fault of the test: it aborts.
extern "C" int32_t DORVANE_BUILD_CACHE_PRESET_FUNCTION(int32_t index) {
    if (index < 0 || index >= kCachePresetCount) {
        abort();
    }
    const int32_t previous = dorvane::kernels::preset;
    dorvane::kernels::preset = index;
    return previous;
}
