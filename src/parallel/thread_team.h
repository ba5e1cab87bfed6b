// SPDX-License-Identifier: MIT
// The companion's team (team.h): the threads of one call. They start when the call first splits
// its work, run every later split of the same call, waiting for it between splits, and are joined
// when the call returns. Nothing outlives a call: no pool, no state between calls, nothing to tear
// down when the library is unloaded, and several callers at once each have threads of their own.
#ifndef DORVANE_PARALLEL_THREAD_TEAM_H
#define DORVANE_PARALLEL_THREAD_TEAM_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "parallel/fp_state.h"
#include "parallel/thread_start.h"
#include "team.h"

DORVANE_NAMESPACE_BEGIN
namespace parallel {

// The most threads a call runs on, the caller's among them.
constexpr size_t kMostThreads = 64;

// The processors this process may run on (its affinity), at least 1.
size_t processors_available();

class thread_team final : public team {
public:
    explicit thread_team(size_t threads) : threads_(threads < 1 ? 1 : threads > kMostThreads ? kMostThreads : threads) {}
    ~thread_team();
    thread_team(const thread_team &) = delete;
    thread_team &operator=(const thread_team &) = delete;

    size_t size() const override { return threads_; }
    uint64_t least_part(uint64_t least) const override;
    void run(size_t parts, part_fn part, const void *work) const override;

    // What the started threads share (thread_team.cpp). Thread j (the caller is 0) runs the parts
    // j, j + stride, j + 2 * stride, ... of each split: a fixed share each, so that equal parts give
    // equal shares and which thread runs which part does not depend on when each starts.
    struct crew {
        std::atomic<uint64_t> generation{0};  // the splits published so far
        std::atomic<uint64_t> first{0};       // the split that threads starting now serve first
        std::atomic<size_t> numbered{0};      // numbers taken by started threads
        std::atomic<uint64_t> done{0};        // shares finished by started threads, all splits
        std::atomic<uint32_t> flags{0};       // exception flags raised by started threads
        std::atomic<bool> stop{false};
        size_t parts = 0;
        size_t stride = 1;
        part_fn part = nullptr;
        const void *work = nullptr;
        fp_state caller;
    };

private:
    size_t threads_;
    mutable crew crew_;
    mutable started_thread others_[kMostThreads - 1];
    mutable size_t started_ = 0;
    mutable bool refused_ = false;   // the system refused a start: no more are asked for
    mutable uint64_t expected_ = 0;  // shares the started threads owe, all splits so far
};

}  // namespace parallel
DORVANE_NAMESPACE_END

#endif
