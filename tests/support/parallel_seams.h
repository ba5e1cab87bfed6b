// SPDX-License-Identifier: MIT
// The seams of the companion library's test build (tests/parallel), which the test program
// defines: whether the next thread the library asks the system for may start, and how many times
// smaller than measured the least part of a split is (so that calls of test size split as the
// large ones do). The shipped companion has no seam.
#ifndef DORVANE_TEST_PARALLEL_SEAMS_H
#define DORVANE_TEST_PARALLEL_SEAMS_H

#include <stdint.h>

extern "C" bool dorvane_parallel_thread_start_allowed();
extern "C" uint64_t dorvane_parallel_least_part_divisor();

#endif
