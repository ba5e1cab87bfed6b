// SPDX-License-Identifier: MIT
// Cache-set staging, for the blocked elimination (elimination_blocked.cpp): the steps of a strip
// walk the rows below it, rows n doubles apart, which for n with a large power of two among its
// factors fall into a few cache sets. Such a strip's columns are copied to a work area, worked on
// there and copied back. Here: whether a strip is staged, how wide it is, and the copies. Which
// strips are staged changes no bit: the same operations run on the same values either way.
#ifndef DORVANE_ALGORITHMS_CACHE_STAGING_H
#define DORVANE_ALGORITHMS_CACHE_STAGING_H

#include <stddef.h>

#include "build.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace fast {

// Where a strip's columns may be staged: the caches its walks run in, and the work area.
struct staging_area {
    kernels::caches caches;
    double *work;        // the work area, `entries` doubles
    size_t entries;
    size_t widest_strip;  // the width of a strip that is not narrowed to fit the work area
};

// A strip of the elimination: its width, and whether its columns of the rows below go to the work
// area (row stride `width` there).
struct strip_plan {
    size_t width;
    bool staged;
};

// How many rows n doubles apart a walk can keep in a cache: rows a whole number of lines apart
// fall into sets / gcd(sets, lines between rows) of its sets, `ways` rows each; otherwise they
// spread over all of them (SIZE_MAX). (The set count is a power of two, within the bounds of
// machine.h.)
size_t rows_kept_in_cache(size_t n, const kernels::cache_geometry &cache);

// Whether the walks of a strip over `rows` rows n doubles apart are better staged (the rule is in
// cache_staging.cpp).
bool stage_walks(size_t n, size_t rows, const kernels::caches &caches);

// The strip that starts at column `strip` of the order-n matrix, within the panel (or block) that
// ends at step `last`: at most area.widest_strip columns, staged where its walks are better staged
// and the work area holds its columns (narrower strips for more rows, down to a least width).
strip_plan plan_strip(const staging_area &area, size_t n, size_t strip, size_t last);

// Columns [strip, strip + width) of rows strip .. n-1 of r (row stride n) to the work area (row
// stride width), and back.
void stage_strip(const staging_area &area, const double *r, size_t n, size_t strip, size_t width);
void unstage_strip(const staging_area &area, double *r, size_t n, size_t strip, size_t width);

}  // namespace fast
DORVANE_NAMESPACE_END

#endif
