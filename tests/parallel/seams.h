// SPDX-License-Identifier: MIT
// The test side of the companion's seams (parallel_seams.h): thread starts counted and refused.
#ifndef DORVANE_TEST_PARALLEL_TEST_SEAMS_H
#define DORVANE_TEST_PARALLEL_TEST_SEAMS_H

#include <atomic>

// How many more thread starts the seam allows (below 0: all of them), and how many were asked for.
extern std::atomic<long> g_starts_left;
extern std::atomic<long> g_starts_asked;

#endif
