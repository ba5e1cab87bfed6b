// SPDX-License-Identifier: MIT
// The room on the calling thread's stack, where the system says how much there is.
#ifndef DORVANE_STACK_ROOM_H
#define DORVANE_STACK_ROOM_H

#include <stddef.h>

#include "build.h"
#include "kernels/contract.h"

DORVANE_NAMESPACE_BEGIN

// The most of its thread's stack that one call may use where the room is not known (docs/stack.md).
// Every algorithm that places a large area on the stack asserts that the area, the deepest
// kernel block it calls beside it (contract.h) and an allowance for its other arrays and the
// frames on the way fit the budget; the stack tests measure each operation's peak against it.
constexpr size_t kStackBudgetBytes = size_t{96} << 10;
// The allowance of a product (a product's packed block is the deepest kernel area): its frames.
constexpr size_t kProductFrameBytes = size_t{8} << 10;
static_assert(levels::shapes::kKernelStackBytes + kProductFrameBytes <= kStackBudgetBytes,
              "a product's packed block fits the budget at every level");

// The bytes between the caller's frame and the lowest address its thread's stack may reach, or 0
// where that cannot be known; then a call keeps to its stack budget (docs/stack.md). Known on
// Windows for every thread and fiber (the thread environment block's stack fields), on Linux for
// the process's first thread (the top of its stack from the auxiliary vector, its size limit from
// getrlimit). No heap request, no file: asked afresh on every call (src/platform/stack_room.cpp).
size_t stack_room();

// The largest work area a call may place on the stack beyond its budget: half of stack_room(), at
// most 4 MiB (half the room of a Linux process's first thread under the usual 8 MiB limit); 0
// where the room is not known.
size_t work_area_limit();


DORVANE_NAMESPACE_END

#endif
