// SPDX-License-Identifier: MIT
// Threads for the test programs, the same on Linux (POSIX threads) and on Windows (CreateThread,
// also under wine): a thread with a small stack, the deepest stack use of a call, and a group of
// threads released together. No test framework.
#ifndef DORVANE_TEST_THREADS_H
#define DORVANE_TEST_THREADS_H

#include <cstddef>
#include <functional>

namespace testing_support {

// Runs `body` on a new thread whose whole stack is `stack_bytes`, and waits for it to end. On
// Linux a POSIX thread with that stack size and, below it, a guard region larger than any frame
// the library could have (so that overflowing the stack faults, however far a frame reaches,
// instead of writing into the mapping below); on Windows CreateThread with that reservation
// (STACK_SIZE_PARAM_IS_A_RESERVATION: the thread can never commit more; where the system reserves
// more anyway, as wine does, the part beyond is made inaccessible). Returns false when the thread
// could not be created with that stack.
bool run_on_small_stack(size_t stack_bytes, const std::function<void()> &body);

// Windows only: runs `body` in a fiber whose whole stack is `stack_bytes` (confined as above where
// the system reserves more), made on a new thread and switched back from when it ends. Returns
// false when the fiber could not be made with that stack.
bool run_on_small_fiber(size_t stack_bytes, const std::function<void()> &body);

// The deepest stack use of `body`: it runs on a new thread with a stack of a few MiB whose part
// below the caller is first filled with a pattern; the result is the distance from the frame of
// the function that calls `body` to the deepest word that no longer holds the pattern. The
// pattern starts half a KiB below that frame, so a body that reaches no deeper gives that
// distance (an upper bound); at most kMeasuredStackBytes is measured, a result of that size
// means "at least". Returns 0 when the thread could not be created.
// With `told_room` (Windows), the thread environment block tells the library that only that much
// of the stack lies below the caller of `body` while it runs (a thread of that size, where the
// library sizes its work by the room; on Linux the room of a thread is never known, so nothing is
// told).
constexpr size_t kMeasuredStackBytes = size_t(6) << 20;
size_t measure_stack_use(const std::function<void()> &body, size_t told_room = 0);

// Starts `count` threads, each waiting until all of them exist, then releases them together
// (a Windows event, a POSIX condition variable) and waits until every one has run
// `body(index)`. Returns false when a thread could not be created.
bool run_threads_together(unsigned count, const std::function<void(unsigned)> &body);

}  // namespace testing_support

#endif
