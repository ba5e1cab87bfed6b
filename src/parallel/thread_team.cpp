// SPDX-License-Identifier: MIT
// The threads of one call: started at its first split, given the caller's floating-point state,
// waiting between splits, joined when the call ends.
#include "parallel/thread_team.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#if defined(DORVANE_PARALLEL_THREAD_SEAM)
#include "parallel_seams.h"
#endif

DORVANE_NAMESPACE_BEGIN
namespace parallel {
namespace {

// Waiting for the other side: a split of a call follows the last within microseconds to a few
// milliseconds (the serial steps between the updates of an elimination), so the threads spin,
// and after a while give their core to any other thread that wants it.
template <class condition>
void wait_until(const condition &ready) {
    for (unsigned spins = 0; !ready(); ++spins) {
        if (spins < 2048) {
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#elif defined(__aarch64__)
            __asm__ __volatile__("yield");
#endif
        } else {
#if defined(_WIN32)
            SwitchToThread();
#else
            sched_yield();
#endif
        }
    }
}

// A started thread: the caller's state on; for each split from the one it started in, its share,
// its flags handed back; at the end its own state again.
void serve(void *context) {
    thread_team::crew &c = *static_cast<thread_team::crew *>(context);
    const size_t thread = c.numbered.fetch_add(1, std::memory_order_relaxed) + 1;
    const fp_state own = current_fp_state();
    take_fp_state(c.caller);
    for (uint64_t split = c.first.load(std::memory_order_acquire);; ++split) {
        wait_until([&] { return c.generation.load(std::memory_order_acquire) >= split; });
        if (c.stop.load(std::memory_order_relaxed)) {
            break;
        }
        for (size_t i = thread; i < c.parts; i += c.stride) {
            c.part(c.work, i);
        }
        c.flags.fetch_or(static_cast<uint32_t>(raised_flags()), std::memory_order_relaxed);
        take_fp_state(c.caller);
        c.done.fetch_add(1, std::memory_order_release);
    }
    restore_fp_state(own);
}

}  // namespace

uint64_t thread_team::least_part(uint64_t least) const {
#if defined(DORVANE_PARALLEL_THREAD_SEAM)
    return least / dorvane_parallel_least_part_divisor();
#else
    return least;
#endif
}

void thread_team::run(size_t parts, part_fn part, const void *work) const {
    const size_t wanted = (parts < threads_ ? parts : threads_) - 1;
    if (wanted == 0) {
        for (size_t i = 0; i < parts; ++i) {
            part(work, i);
        }
        return;
    }
    // Threads that wait for a split are past the last one: the crew can be written.
    const uint64_t split = crew_.generation.load(std::memory_order_relaxed) + 1;
    crew_.parts = parts;
    crew_.part = part;
    crew_.work = work;
    if (started_ == 0) {
        crew_.caller = current_fp_state();
    }
    // A thread started now serves this split first; it cannot start later than this split's
    // end, which waits for it.
    crew_.first.store(split, std::memory_order_relaxed);
    const thread_body body{serve, &crew_};
    while (started_ < wanted && !refused_) {
        if (start_thread(others_[started_], body)) {
            ++started_;
        } else {
            refused_ = true;
        }
    }
    crew_.stride = started_ + 1;
    crew_.generation.store(split, std::memory_order_release);
    for (size_t i = 0; i < parts; i += crew_.stride) {
        part(work, i);
    }
    expected_ += started_;
    wait_until([&] { return crew_.done.load(std::memory_order_acquire) == expected_; });
    raise_flags(crew_.flags.exchange(0, std::memory_order_relaxed));
}

thread_team::~thread_team() {
    if (started_ == 0) {
        return;
    }
    crew_.stop.store(true, std::memory_order_relaxed);
    crew_.generation.store(crew_.generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    for (size_t t = 0; t < started_; ++t) {
        join_thread(others_[t]);
    }
}

}  // namespace parallel
DORVANE_NAMESPACE_END
