// SPDX-License-Identifier: MIT
// Cache-set staging of the blocked elimination's strips (cache_staging.h).
#include "algorithms/cache_staging.h"

#include <stdint.h>

#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace fast {
namespace {

// The walks share the second-level cache with the rest of the elimination, so they may count on a
// part of it only: 1 / kSecondLevelShare of the rows it keeps. A larger part leaves in place
// strips that a second level of 2 MiB or 1 MiB cannot hold for them; a smaller one stages strips
// that run well in place (docs/performance.md).
constexpr size_t kSecondLevelShare = 8;
// Where the rows below fit the second level anyway (n = 256: a 2 MiB 16-way cache keeps 1024 of
// them, a 1 MiB 8-way one 512), the walks still miss the first: more rows than it keeps a few
// times over are staged too. Under a first level of 48 KiB, 12 ways, and a second of 1 MiB, 8
// ways, the second-level rule always stages first; beside a second level of 2 MiB, 16 ways, this
// rule is the one that stages the strips of n = 256 from 128 rows down.
constexpr size_t kFirstLevelTimes = 3;
// The narrowest staged strip: where the work area holds fewer columns of the rows below, the
// strip stays in place, at its full width.
constexpr size_t kMinStagedStrip = 4;

}  // namespace

size_t rows_kept_in_cache(size_t n, const kernels::cache_geometry &cache) {
    const size_t line = cache.line_bytes / sizeof(double);
    if (n % line != 0) {
        return SIZE_MAX;
    }
    size_t sets = cache.sets();
    for (size_t lines = n / line; lines % 2 == 0 && sets > 1; lines /= 2) {
        sets /= 2;
    }
    return cache.ways * sets;
}

// The walks are better staged where the rows are more than 1 / kSecondLevelShare of what the
// second-level cache keeps of them, or more than kFirstLevelTimes times what the first level
// keeps.
bool stage_walks(size_t n, size_t rows, const kernels::caches &caches) {
    const size_t first = rows_kept_in_cache(n, caches.first);
    const size_t second = rows_kept_in_cache(n, caches.second);
    return rows > second / kSecondLevelShare || (first != SIZE_MAX && rows > kFirstLevelTimes * first);
}

// The geometry only decides whether a strip is staged and how wide it is: the work area has its
// fixed size whatever the CPU reports, and a strip is staged only where its columns fit it.
strip_plan plan_strip(const staging_area &area, size_t n, size_t strip, size_t last) {
    const size_t rows = n - strip;
    const size_t fit = area.entries / rows;
    const bool staged = stage_walks(n, rows, area.caches) && fit >= kMinStagedStrip;
    const size_t width = staged && fit < area.widest_strip ? fit : area.widest_strip;
    return {last - strip < width ? last - strip : width, staged};
}

void stage_strip(const staging_area &area, const double *r, size_t n, size_t strip, size_t width) {
    for (size_t t = 0; strip + t < n; ++t) {
        copy_entries(&area.work[t * width], &r[(strip + t) * n + strip], width);
    }
}

void unstage_strip(const staging_area &area, double *r, size_t n, size_t strip, size_t width) {
    for (size_t t = 0; strip + t < n; ++t) {
        copy_entries(&r[(strip + t) * n + strip], &area.work[t * width], width);
    }
}

}  // namespace fast
DORVANE_NAMESPACE_END
