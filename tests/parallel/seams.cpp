// SPDX-License-Identifier: MIT
// The companion's seams as its test programs answer them: thread starts allowed while
// g_starts_left says so, and splits from parts 1024 times smaller than measured.
#include "seams.h"

#include "parallel_seams.h"

std::atomic<long> g_starts_left{-1};
std::atomic<long> g_starts_asked{0};

extern "C" bool dorvane_parallel_thread_start_allowed() {
    g_starts_asked.fetch_add(1);
    long left = g_starts_left.load();
    while (left > 0 && !g_starts_left.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

extern "C" uint64_t dorvane_parallel_least_part_divisor() {
    return 1024;
}
