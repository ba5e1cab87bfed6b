// SPDX-License-Identifier: MIT
// What every test program of the library shares, with no test framework: the signature of
// `matrix`, bit patterns, the canary that marks an element never written, the comparison of
// results in which a NaN produced by arithmetic matches any such NaN, and the entries of the
// test-only builds of the library. The GoogleTest helpers (matrix_testing.h), the fuzzer, the
// level runner and the corpus program all build on it.
#ifndef DORVANE_TEST_HARNESS_H
#define DORVANE_TEST_HARNESS_H

#include <stdint.h>
#include <string.h>

#include "dorvane.h"

namespace testing_support {

// A pointer to `matrix` or to an entry of the same signature.
using entry_fn = int32_t(DORVANE_CALL *)(int32_t, const double *, uint32_t, uint32_t, const double *,
                                         uint32_t, uint32_t, double *, double *, int32_t *);

inline uint64_t bits(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

inline double from_bits(uint64_t u) {
    double x;
    memcpy(&x, &u, sizeof x);
    return x;
}

// A signalling NaN with a payload that no arithmetic produces: a buffer element that still holds
// it was never written.
constexpr uint64_t kCanaryBits = 0x7ff4c0ffee15deadULL;
inline double canary() { return from_bits(kCanaryBits); }

// The value an exchange counter holds before a call; every call stores 0 over it first.
constexpr int32_t kSwapsCanary = 0x5a5a5a5a;

inline bool is_nan_bits(uint64_t u) { return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL; }

// Whether `actual` is the value `expected`: the same bits, or both NaNs produced by arithmetic,
// whose payload IEEE 754 leaves open (it depends on the order of the operands inside one
// instruction). The canary is not such a NaN: it matches only itself.
inline bool same_value_bits(uint64_t expected, uint64_t actual) {
    return expected == actual || (is_nan_bits(expected) && is_nan_bits(actual) && expected != kCanaryBits &&
                                  actual != kCanaryBits);
}

inline bool same_value(double expected, double actual) { return same_value_bits(bits(expected), bits(actual)); }

}  // namespace testing_support

// The entries of the test-only builds of the library (static libraries linked into the test
// programs beside the shipped library), each with the signature of `matrix` unless said.
extern "C" {

// The straightforward definition of every operation (straightforward kernels only).
int32_t dorvane_reference_matrix(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols,
                                 const double *b, uint32_t b_rows, uint32_t b_cols, double *result,
                                 double *result2, int32_t *swaps);

// The same straightforward build, with its scratch memory from the counting test allocator of the
// build under test (tests/heap).
int32_t dorvane_reference_counted_matrix(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols,
                                         const double *b, uint32_t b_rows, uint32_t b_cols, double *result,
                                         double *result2, int32_t *swaps);

// The fast library with its kernels capped at `level` (the library's level list: 0 straightforward,
// 1 generic, 2 SSE2, 3 AVX2, 4 AVX-512), nested calls included; levels above the CPU's run at the
// CPU's.
int32_t dorvane_paths_matrix_at(int32_t level, int32_t op, const double *a, uint32_t a_rows,
                                uint32_t a_cols, const double *b, uint32_t b_rows, uint32_t b_cols,
                                double *result, double *result2, int32_t *swaps);

// The same under one of the cache presets (cache_presets.h: 0 the machine's geometry, then the
// named ones), nested calls included.
int32_t dorvane_paths_matrix_under(int32_t level, int32_t preset, int32_t op, const double *a, uint32_t a_rows,
                                   uint32_t a_cols, const double *b, uint32_t b_rows, uint32_t b_cols,
                                   double *result, double *result2, int32_t *swaps);

// The highest level this CPU runs, for the build above.
int32_t dorvane_paths_cpu_level(void);

// The builds with cache presets, the fast library on the counting allocator (dorvane_testable,
// entry `matrix`) and the build above: the calling thread's cache geometry from now on, by its
// index in the presets (cache_presets.h); each returns the index it replaces.
int32_t dorvane_cache_preset(int32_t preset);
int32_t dorvane_paths_cache_preset(int32_t preset);

// The same builds: the stack room (bytes) that the calling thread's calls take as theirs from now
// on, 0 for "unknown" (the stack budget), or -1 for the room the system reports; each returns the
// preset it replaces.
int64_t dorvane_stack_room_preset(int64_t bytes);
int64_t dorvane_paths_stack_room_preset(int64_t bytes);
}

#endif
