// SPDX-License-Identifier: MIT
// The room a thread's stack has, as the library reads it (src/stack_room.h), on the build that
// tests every level: known on the first thread of a Linux process and on every Windows thread,
// unknown on the other Linux threads, and within what the thread really has; a preset replaces it
// for the calling thread alone.
#include <gtest/gtest.h>

#include <cstdint>

#include "harness.h"
#include "threads.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

// This file is compiled with that build's header of which build it is, so `dorvane::` below
// reaches its inline namespace.
#include "stack_room.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// Restores the system's room for the calling thread when the scope ends.
struct room_preset {
    explicit room_preset(int64_t bytes) { dorvane_paths_stack_room_preset(bytes); }
    ~room_preset() { dorvane_paths_stack_room_preset(-1); }
};

TEST(StackRoom, KnownOnThisThreadAndWithinItsStack) {
#if defined(_WIN32)
    const size_t room = dorvane::stack_room();
    ULONG_PTR low = 0, high = 0;  // the allocation of this thread's stack
    using limits_fn = void(WINAPI *)(PULONG_PTR, PULONG_PTR);
    const auto stack_limits = reinterpret_cast<limits_fn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetCurrentThreadStackLimits")));
    ASSERT_NE(nullptr, stack_limits);
    stack_limits(&low, &high);
    EXPECT_GT(room, size_t{0});
    EXPECT_LT(room, size_t(high - low)) << "the room lies inside the stack's allocation";
#else
    struct rlimit limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_STACK, &limit));
    if (limit.rlim_cur == RLIM_INFINITY) {
        EXPECT_EQ(size_t{0}, dorvane::stack_room()) << "no limit: the room is not known";
        return;
    }
    const size_t room = dorvane::stack_room();
    EXPECT_LT(room, size_t(limit.rlim_cur)) << "the first thread's room lies within its limit";
    EXPECT_GT(room + kMiB, size_t(limit.rlim_cur)) << "this test's frames use far less than 1 MiB of it";
#endif
}

TEST(StackRoom, ThreadsOfTheirOwnStack) {
    size_t room = 1;
    ASSERT_TRUE(testing_support::run_on_small_stack(256 * 1024, [&room] { room = dorvane::stack_room(); }));
#if defined(_WIN32)
    EXPECT_GT(room, size_t{0});
    EXPECT_LT(room, size_t{256 * 1024}) << "a thread confined to 256 KiB says so";
#else
    EXPECT_EQ(size_t{0}, room) << "only the first thread's room is known";
#endif
}

TEST(StackRoom, APresetHoldsForTheCallingThreadAlone) {
    const size_t own = dorvane::stack_room();
    {
        const room_preset preset(12345);
        EXPECT_EQ(size_t{12345}, dorvane::stack_room());
        size_t other = 1;
        ASSERT_TRUE(testing_support::run_on_small_stack(256 * 1024, [&other] { other = dorvane::stack_room(); }));
        EXPECT_NE(size_t{12345}, other);
    }
    const size_t again = dorvane::stack_room();
    EXPECT_GT(again + 4096, own);
    EXPECT_LT(again, own + 4096) << "the system's room once the preset is gone";
}

}  // namespace
