// SPDX-License-Identifier: MIT
// Threads for one run of parts: started, given the caller's floating-point state, joined.
#include "parallel/thread_team.h"

#include <atomic>
#include <stdint.h>

#include "parallel/fp_state.h"
#include "parallel/thread_start.h"

#if defined(DORVANE_PARALLEL_THREAD_SEAM)
#include "parallel_seams.h"
#endif

DORVANE_NAMESPACE_BEGIN
namespace parallel {
namespace {

// What the threads of one run share. Thread j of the run (the caller is 0) runs the parts j,
// j + stride, j + 2 * stride, ...: a fixed share each, so that equal parts give equal shares and
// which thread runs which part does not depend on when each starts. The started threads take the
// numbers 1, 2, ... as they begin; the shares of threads that could not be started are the
// caller's.
struct shared_run {
    size_t parts;
    size_t stride;
    team::part_fn part;
    const void *work;
    fp_state caller;
    std::atomic<size_t> numbered{0};
    std::atomic<uint32_t> flags{0};

    void take_share(size_t thread) const {
        for (size_t i = thread; i < parts; i += stride) {
            part(work, i);
        }
    }
};

// A started thread: the caller's state on, its share, its flags handed back, its own state again.
void run_share(void *context) {
    shared_run &run = *static_cast<shared_run *>(context);
    const size_t thread = run.numbered.fetch_add(1, std::memory_order_relaxed) + 1;
    const fp_state own = current_fp_state();
    take_fp_state(run.caller);
    run.take_share(thread);
    run.flags.fetch_or(static_cast<uint32_t>(raised_flags()), std::memory_order_relaxed);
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
    shared_run shared;
    shared.parts = parts;
    shared.stride = parts < threads_ ? parts : threads_;
    shared.part = part;
    shared.work = work;
    shared.caller = current_fp_state();
    const thread_body body{run_share, &shared};
    started_thread others[kMostThreads - 1];
    size_t started = 0;
    while (started + 1 < shared.stride && start_thread(others[started], body)) {
        ++started;
    }
    for (size_t thread = 0; thread < shared.stride; thread = thread == 0 ? started + 1 : thread + 1) {
        shared.take_share(thread);
    }
    for (size_t t = 0; t < started; ++t) {
        join_thread(others[t]);
    }
    raise_flags(shared.flags.load(std::memory_order_relaxed));
}

}  // namespace parallel
DORVANE_NAMESPACE_END
