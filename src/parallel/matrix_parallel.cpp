// SPDX-License-Identifier: MIT
// The companion's export: the entry of the library's own sources (operations.h), on a team of
// threads started for the call.
#include "dorvane_parallel.h"

#include "operations/operations.h"
#include "parallel/thread_team.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#if defined(__i386__) && defined(__GNUC__)
#define DORVANE_REALIGN __attribute__((force_align_arg_pointer))
#else
#define DORVANE_REALIGN
#endif

// Each test build names its own export (the shipped library's is matrix_parallel).
#if !defined(DORVANE_PARALLEL_ENTRY)
#define DORVANE_PARALLEL_ENTRY matrix_parallel
#endif

DORVANE_NAMESPACE_BEGIN
namespace parallel {

size_t processors_available() {
#if defined(_WIN32)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        return 1;
    }
    size_t count = 0;
    for (; process != 0; process &= process - 1) {
        ++count;
    }
    return count != 0 ? count : 1;
#else
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<size_t>(count) : 1;
#endif
}

}  // namespace parallel
DORVANE_NAMESPACE_END

extern "C" DORVANE_PARALLEL_API DORVANE_REALIGN int32_t DORVANE_CALL
DORVANE_PARALLEL_ENTRY(int32_t threads, int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols,
                       const double *b, uint32_t b_rows, uint32_t b_cols, double *result, double *result2,
                       int32_t *swaps) {
    // No operand beyond kSmallest rows and columns ever splits (docs/parallel.md): such a call goes
    // to the entry at once, at the cost of a call of the library itself.
    constexpr uint32_t kSmallest = 64;
    const bool small = a_rows <= kSmallest && a_cols <= kSmallest && b_rows <= kSmallest && b_cols <= kSmallest;
    if (threads == 1 || small) {
        return dorvane::entry(op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
    }
    const size_t count = threads > 0 ? static_cast<size_t>(threads) : dorvane::parallel::processors_available();
    if (count == 1) {
        return dorvane::entry(op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
    }
    const dorvane::parallel::thread_team crew(count);
    return dorvane::entry_on(&crew, op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
}
