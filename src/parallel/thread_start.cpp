// SPDX-License-Identifier: MIT
#include "parallel/thread_start.h"

#include <stddef.h>
#include <stdint.h>

#if defined(DORVANE_PARALLEL_THREAD_SEAM)
#include "parallel_seams.h"
#endif

DORVANE_NAMESPACE_BEGIN
namespace parallel {
#if defined(_WIN32)

namespace {
// A new Windows thread may start with its stack aligned to 4 bytes only (32-bit x86), as the
// export's callers may (entry.cpp).
#if defined(__i386__) && defined(__GNUC__)
__attribute__((force_align_arg_pointer))
#endif
DWORD WINAPI thread_entry(LPVOID argument) {
    // The argument is the caller's own thread_body, not a copy, so it may be read here after
    // start_thread has returned; the caller keeps it until the join.
    const thread_body *start = static_cast<const thread_body *>(argument);
    start->body(start->context);
    return 0;
}
}  // namespace

#else

namespace {
void *thread_entry(void *argument) {
    // Works the same way as the Windows entry; the return value is dropped, since join_thread
    // passes no place for it.
    const thread_body *start = static_cast<const thread_body *>(argument);
    start->body(start->context);
    return nullptr;
}
}  // namespace

#endif

bool start_thread(started_thread &thread, const thread_body &start) {
#if defined(DORVANE_PARALLEL_THREAD_SEAM)
    // A start refused by the test seam looks like one the system refused: false, and no thread
    // runs.
    if (!dorvane_parallel_thread_start_allowed()) {
        return false;
    }
#endif
    void *argument = const_cast<thread_body *>(&start);
#if defined(_WIN32)
    thread = CreateThread(nullptr, 0, thread_entry, argument, 0, nullptr);
    return thread != nullptr;
#else
    return pthread_create(&thread, nullptr, thread_entry, argument) == 0;
#endif
}

void join_thread(started_thread &thread) {
#if defined(_WIN32)
    // The handle is closed right after the wait, so each started thread is joined only once.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_join(thread, nullptr);
#endif
}

}  // namespace parallel
DORVANE_NAMESPACE_END
