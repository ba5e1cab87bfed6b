// SPDX-License-Identifier: MIT
// Compiled into the test builds whose cache geometry each thread may choose (CACHE_PRESETS in
// cmake/DorvaneBuilds.cmake): the presets' geometries, the calling thread's choice, and the C
// function that makes it, <namespace>_cache_preset(); and the stack room each thread may choose
// to run under, <namespace>_stack_room_preset().
#include <stdint.h>
#include <stdlib.h>

#include "cache_presets.h"
#include "kernels/machine.h"
#include "seams.h"
#include "stack_room.h"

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

DORVANE_NAMESPACE_BEGIN
namespace {

thread_local bool room_preset = false;
thread_local size_t room_bytes = 0;

}  // namespace

const size_t *preset_stack_room() {
    return room_preset ? &room_bytes : nullptr;
}

DORVANE_NAMESPACE_END

// The stack room the calling thread's calls take from now on: `bytes`, 0 for "unknown", or -1 for
// what the system reports; returns the preset it replaces.
extern "C" int64_t DORVANE_BUILD_STACK_ROOM_PRESET_FUNCTION(int64_t bytes) {
    const int64_t previous = dorvane::room_preset ? static_cast<int64_t>(dorvane::room_bytes) : -1;
    dorvane::room_preset = bytes >= 0;
    dorvane::room_bytes = bytes >= 0 ? static_cast<size_t>(bytes) : 0;
    return previous;
}
