// SPDX-License-Identifier: MIT
// The room on the calling thread's stack (stack_room.h).
#include "stack_room.h"

#include <stdint.h>
#include <string.h>

#if DORVANE_BUILD_CACHE_PRESETS
#include "seams.h"
#endif
#if defined(_WIN32)
#include "platform/thread_block.h"
#elif defined(__linux__)
#include <sys/auxv.h>
#include <sys/resource.h>
#endif

DORVANE_NAMESPACE_BEGIN
namespace {

// The frame the room is counted from: stack_room's own (its caller's where it is inlined); the
// frames above it are in use.
uintptr_t here() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

#if defined(_WIN32)
// The pages at the bottom of the allocation that the system keeps for itself: the guard page and
// the room it guarantees to the handler of a stack overflow; counted generously.
constexpr uintptr_t kSystemPages = 64 * 1024;

size_t room_of_this_thread() {
    const char *block = thread_block::address();
    uintptr_t bottom;
    uintptr_t top;
    memcpy(&bottom, block + thread_block::kAllocationBottom, sizeof bottom);
    memcpy(&top, block + thread_block::kStackTop, sizeof top);
    const uintptr_t frame = here();
    if (bottom == 0 || frame >= top || frame <= bottom || frame - bottom <= kSystemPages) {
        return 0;
    }
    return frame - bottom - kSystemPages;
}
#elif defined(__linux__)
// The process's first thread: the kernel writes the program's name (AT_EXECFN) at the very top of
// its stack, and the stack may grow down to its size limit below that top. Any other stack (a
// thread's, a coroutine's elsewhere) lies outside that range, and its room stays unknown.
size_t room_of_this_thread() {
    const uintptr_t name = static_cast<uintptr_t>(getauxval(AT_EXECFN));
    const uintptr_t page = static_cast<uintptr_t>(getauxval(AT_PAGESZ));
    struct rlimit limit;
    if (name == 0 || page == 0 || (page & (page - 1)) != 0 || getrlimit(RLIMIT_STACK, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    const uintptr_t top = (name | (page - 1)) + 1;
    const uintptr_t frame = here();
    if (top == 0 || limit.rlim_cur >= top || frame >= top || frame <= top - limit.rlim_cur) {
        return 0;
    }
    return frame - (top - static_cast<uintptr_t>(limit.rlim_cur));
}
#else
size_t room_of_this_thread() { return 0; }
#endif

}  // namespace

size_t stack_room() {
#if DORVANE_BUILD_CACHE_PRESETS
    if (const size_t *preset = preset_stack_room()) {
        return *preset;
    }
#endif
    return room_of_this_thread();
}

size_t work_area_limit() {
    constexpr size_t kCap = size_t{4} << 20;
    const size_t half = stack_room() / 2;
    return half < kCap ? half : kCap;
}

DORVANE_NAMESPACE_END
