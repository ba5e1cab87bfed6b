// SPDX-License-Identifier: MIT
// Starting and joining a thread with the system's own calls (POSIX threads, or Win32 threads on
// Windows, so that the DLL needs no other DLL beside it).
#ifndef DORVANE_PARALLEL_THREAD_START_H
#define DORVANE_PARALLEL_THREAD_START_H

#include "build.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

DORVANE_NAMESPACE_BEGIN
namespace parallel {

#if defined(_WIN32)
using started_thread = HANDLE;
#else
using started_thread = pthread_t;
#endif

// What a started thread runs: body(context). The caller keeps it until it has joined the thread.
struct thread_body {
    void (*body)(void *);
    void *context;
};

// Starts a thread that runs `start`; false when the system refuses (then nothing runs).
bool start_thread(started_thread &thread, const thread_body &start);

// Waits until the thread has returned from its body, and lets its resources go.
void join_thread(started_thread &thread);

}  // namespace parallel
DORVANE_NAMESPACE_END

#endif
