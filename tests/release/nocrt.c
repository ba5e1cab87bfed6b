// SPDX-License-Identifier: MIT
/* A Windows client without any C runtime or other library, compiled for the Microsoft ABI (clang
 * --target=<arch>-pc-windows-msvc) and linked by lld-link against the archive's lib/dorvane.lib
 * alone: the import library in the Microsoft format must carry the call (on x86 through
 * __imp__matrix) to the DLL's export `matrix`, and on x86 be fit for a /SAFESEH image. The entry
 * point's return value is the process's exit code: 0 when the determinant, the inverse and the
 * statuses come back right, else the number of the first check that failed. */
#include "dorvane.h"

int _fltused = 0; /* what a Microsoft-ABI object that uses floating point refers to */

int client_start(void) {
    const double a[4] = {4, 7, 2, 6};
    const double diagonal[4] = {2, 0, 0, 4};
    double det = 0, inverse[4] = {1, 1, 1, 1};
    int32_t swaps = 99;
    if (matrix('d', a, 2, 2, 0, 0, 0, &det, 0, &swaps) != MATRIX_OK || det != 10.0 || swaps != 0) return 1;
    if (matrix('i', diagonal, 2, 2, 0, 0, 0, inverse, 0, 0) != MATRIX_OK) return 2;
    if (inverse[0] != 0.5 || inverse[1] != 0 || inverse[2] != 0 || inverse[3] != 0.25) return 3;
    if (matrix('?', a, 2, 2, 0, 0, 0, inverse, 0, &swaps) != MATRIX_UNKNOWN_OPERATION) return 4;
    return 0;
}
