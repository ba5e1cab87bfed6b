// SPDX-License-Identifier: MIT
// The companion's team (team.h): threads started for one run of parts and joined before it
// returns. Nothing outlives a call: no pool, no state between calls, nothing to tear down when
// the library is unloaded, and several callers at once each have threads of their own.
#ifndef DORVANE_PARALLEL_THREAD_TEAM_H
#define DORVANE_PARALLEL_THREAD_TEAM_H

#include <stddef.h>
#include <stdint.h>

#include "team.h"

DORVANE_NAMESPACE_BEGIN
namespace parallel {

// The most threads a call runs on, the caller's among them.
constexpr size_t kMostThreads = 128;

// The processors this process may run on (its affinity), at least 1.
size_t processors_available();

class thread_team final : public team {
public:
    explicit thread_team(size_t threads) : threads_(threads < 1 ? 1 : threads > kMostThreads ? kMostThreads : threads) {}

    size_t size() const override { return threads_; }
    uint64_t least_part(uint64_t least) const override;
    void run(size_t parts, part_fn part, const void *work) const override;

private:
    size_t threads_;
};

}  // namespace parallel
DORVANE_NAMESPACE_END

#endif
