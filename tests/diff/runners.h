// SPDX-License-Identifier: MIT
// The builds that the differential tests compare, behind one function type.
#ifndef DORVANE_DIFF_RUNNERS_H
#define DORVANE_DIFF_RUNNERS_H

#include <algorithm>
#include <cstdlib>

#include "cache_presets.h"
#include "matrix_testing.h"

// DORVANE_DIFF_SMALL set in the environment (the stages that run these tests on an emulated CPU):
// the randomized tests run a fifth of their trials (at least three, one for each share of special
// values), and the tables of fixed shapes leave out the shapes of more than a million
// multiply-adds or elements (a test all of whose shapes are larger says SKIPPED). Every operation
// still runs on every level, in every aliasing mode; left_out.cpp says what is left out.
inline bool small_run() {
    static const bool small = std::getenv("DORVANE_DIFF_SMALL") != nullptr;
    return small;
}

inline int trials(int full) { return small_run() ? std::max(3, full / 5) : full; }

// work: the shape's multiply-adds (n * n * n for an order n), or elements.
inline bool left_out_when_small(double work) { return small_run() && work > 1e6; }

// One call of `matrix` on a chosen build: the reference, the shipped library, or the fast build
// capped at a level (the level is ignored by the first two).
using runner = int32_t (*)(int level, int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols,
                           const double *b, uint32_t b_rows, uint32_t b_cols, double *result,
                           double *result2, int32_t *swaps);

inline int32_t run_reference(int, int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b,
                             uint32_t br, uint32_t bc, double *r, double *r2, int32_t *s) {
    return dorvane_reference_matrix(op, a, ar, ac, b, br, bc, r, r2, s);
}

inline int32_t run_shipped(int, int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b,
                           uint32_t br, uint32_t bc, double *r, double *r2, int32_t *s) {
    return lib::matrix(op, a, ar, ac, b, br, bc, r, r2, s);
}

inline int32_t run_level(int level, int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b,
                         uint32_t br, uint32_t bc, double *r, double *r2, int32_t *s) {
    return dorvane_paths_matrix_at(level, op, a, ar, ac, b, br, bc, r, r2, s);
}

// The fast build at the CPU's highest level under a cache preset: the level argument carries the
// preset's index (cache_presets.h).
inline int32_t run_preset(int preset, int32_t op, const double *a, uint32_t ar, uint32_t ac, const double *b,
                          uint32_t br, uint32_t bc, double *r, double *r2, int32_t *s) {
    return dorvane_paths_matrix_under(dorvane_paths_cpu_level(), preset, op, a, ar, ac, b, br, bc, r, r2, s);
}

// The presets other than the machine's (which every level runs under), one per call in turn: over
// many cases each preset's blocking sees its share of the shapes, for one call more per case.
inline int next_preset() {
    static int last = 0;
    last = last % (kCachePresetCount - 1) + 1;
    return last;
}

#endif
