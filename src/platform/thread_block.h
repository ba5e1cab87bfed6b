// SPDX-License-Identifier: MIT
// Windows: the stack fields of the running thread's (or fiber's) environment block, read
// directly: the library reads its room there (stack_room.cpp), and the tests that confine a
// thread's stack write there what a smaller reservation would say (tests/support/threads.cpp).
#ifndef DORVANE_PLATFORM_THREAD_BLOCK_H
#define DORVANE_PLATFORM_THREAD_BLOCK_H

#if defined(_WIN32)
#include <stddef.h>

namespace dorvane {
namespace thread_block {

// Byte offsets in the block: the base (top) of the stack, and the lowest address of its
// allocation (DeallocationStack; fibers switch both). Not read through GetCurrentThreadStackLimits,
// which older Windows lacks.
#if defined(_WIN64)
constexpr size_t kStackTop = 0x08;
constexpr size_t kAllocationBottom = 0x1478;
#else
constexpr size_t kStackTop = 0x04;
constexpr size_t kAllocationBottom = 0xE0C;
#endif

// The block's address, from its own address in it (NtCurrentTeb's way, which GCC 12 takes for an
// access out of bounds).
inline char *address() {
    char *block;
#if defined(_WIN64)
    __asm__ volatile("movq %%gs:0x30, %0" : "=r"(block));
#else
    __asm__ volatile("movl %%fs:0x18, %0" : "=r"(block));
#endif
    return block;
}

}  // namespace thread_block
}  // namespace dorvane

#endif

#endif
