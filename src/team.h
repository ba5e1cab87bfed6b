// SPDX-License-Identifier: MIT
// Threads that one call may spread its work over. The library itself starts none: its calls run on
// the caller's thread alone (no team). A companion library that owns threads passes a team to the
// entry (entry_on, operations.h), and the operations that gain from it split their work into parts.
//
// Every part computes whole elements: each element's documented sequence of operations runs in
// one part, in its order, and no two parts write the same element or read what another writes.
// So the bits of every result are the same however the parts fall on threads and in whatever
// order they run, and the same as one thread's: the number of threads changes only the time.
#ifndef DORVANE_TEAM_H
#define DORVANE_TEAM_H

#include <stddef.h>
#include <stdint.h>

#include "build.h"

DORVANE_NAMESPACE_BEGIN

class team {
public:
    // One part of the work: `index` < the count given to run().
    using part_fn = void (*)(const void *work, size_t index);

    // How many threads may run parts at once, the caller's among them (at least 1).
    virtual size_t size() const = 0;

    // The least work a part must have for a split to pay, from an operation's measured `least`
    // (a test build lowers it, so that small calls reach every split).
    virtual uint64_t least_part(uint64_t least) const = 0;

    // Runs part(work, i) once for every i < parts, on the caller's thread and up to size() - 1
    // others, each in the caller's floating-point state, and returns when every part is done.
    // It cannot fail: where another thread cannot be had, the caller runs the parts itself.
    virtual void run(size_t parts, part_fn part, const void *work) const = 0;

protected:
    ~team() = default;
};

// How many parts `work` splits into on `crew`: 1 (no split) without a team or below twice the
// least part (the team's, from the measured `least`), else as many as the team has threads, but
// no part smaller than the least. In integers: the companion's own reckoning raises no
// floating-point flag.
inline size_t parts_of(const team *crew, uint64_t work, uint64_t measured_least) {
    if (crew == nullptr) {
        return 1;
    }
    const uint64_t least = crew->least_part(measured_least) | 1;
    if (work / 2 < least) {
        return 1;
    }
    const uint64_t most = work / least;
    const size_t threads = crew->size();
    return threads < most ? threads : static_cast<size_t>(most);
}

// Splits `count` items into `parts` ranges as equal as possible, each a multiple of `grain` but
// the last: part i is [begin, end).
struct item_range {
    size_t begin;
    size_t end;
};
inline item_range split_range(size_t count, size_t parts, size_t index, size_t grain) {
    const size_t units = (count + grain - 1) / grain;
    const size_t first = units * index / parts * grain;
    const size_t last = units * (index + 1) / parts * grain;
    return item_range{first < count ? first : count, last < count ? last : count};
}

DORVANE_NAMESPACE_END

#endif
