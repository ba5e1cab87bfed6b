// SPDX-License-Identifier: MIT
// The export: `matrix` in the shipped library, each test build's own name in the test builds. A
// file of its own, so that a companion library links every other object of the shipped library
// without it (cmake/DorvaneBuilds.cmake).
#include "operations/operations.h"

#if defined(__i386__) && defined(__GNUC__)
// Callers built by other compilers may arrive with a stack aligned to 4 bytes only.
#define DORVANE_REALIGN __attribute__((force_align_arg_pointer))
#else
#define DORVANE_REALIGN
#endif

extern "C" DORVANE_API DORVANE_REALIGN int32_t DORVANE_CALL
DORVANE_BUILD_ENTRY(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols, const double *b,
                    uint32_t b_rows, uint32_t b_cols, double *result, double *result2, int32_t *swaps) {
    return dorvane::entry(op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
}
