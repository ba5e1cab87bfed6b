// SPDX-License-Identifier: MIT
/* A user's first program against an unpacked release archive: compiled with the archive's
 * include/ only and linked against its library (dorvane.lib, libdorvane.dll.a or libdorvane.so).
 * Checks a few results to the bit and the statuses, then prints "release client <version>: N passed,
 * N failed" and exits with 0 only when nothing failed. */
#include <stdio.h>
#include <string.h>

#include "dorvane.h"

static int passed, failed;

static void check(int ok, const char *what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s\n", what);
    }
}

static int same_bits(const double *x, const double *y, size_t n) { return memcmp(x, y, n * sizeof(double)) == 0; }

int main(void) {
    const double a[4] = {4, 7, 2, 6};
    const double diagonal[4] = {2, 0, 0, 4};
    const double b[6] = {1, 2, 3, 4, 5, 6};
    const double product_ab[6] = {4 + 28, 8 + 35, 12 + 42, 2 + 24, 4 + 30, 6 + 36};
    const double third = 1.0 / 3.0, thirds[4] = {third, third, third, third};
    double det = 0, result[6] = {0, 0, 0, 0, 0, 0};
    int32_t swaps = 99;

    check(matrix('d', a, 2, 2, NULL, 0, 0, &det, NULL, &swaps) == MATRIX_OK && det == 10.0 && swaps == 0,
          "determinant of [[4, 7], [2, 6]] is 10, the counter 0");
    check(matrix('I', NULL, 0, 0, diagonal, 2, 2, result, NULL, NULL) == MATRIX_OK && result[0] == 0.5 &&
              result[1] == 0 && result[2] == 0 && result[3] == 0.25,
          "inverse of diag(2, 4), operand in b");
    check(matrix('*', a, 2, 2, b, 2, 3, result, NULL, NULL) == MATRIX_OK && same_bits(result, product_ab, 6),
          "product of 2x2 and 2x3");
    {
        /* 1/3 + 1/3 rounded once, then scaled by 3: the bits of the plain C expressions. */
        const double three = 3.0, sum = third + third, expected[4] = {sum * 3.0, sum * 3.0, sum * 3.0, sum * 3.0};
        double twice[4];
        check(matrix('+', thirds, 2, 2, thirds, 2, 2, twice, NULL, NULL) == MATRIX_OK &&
                  matrix('.', twice, 2, 2, &three, 1, 1, result, NULL, NULL) == MATRIX_OK &&
                  same_bits(result, expected, 4),
              "sum then scale, to the bit");
    }
    check(matrix('+', a, 2, 2, b, 2, 3, result, NULL, NULL) == MATRIX_SHAPE_MISMATCH, "shape mismatch");
    check(matrix('d', NULL, 0, 0, NULL, 0, 0, &det, NULL, NULL) == MATRIX_BAD_ARGUMENT, "bad argument");
    check(matrix('?', a, 2, 2, NULL, 0, 0, result, NULL, &swaps) == MATRIX_UNKNOWN_OPERATION && swaps == 0,
          "unknown operation");
    printf("release client %s: %d passed, %d failed\n", DORVANE_VERSION_STRING, passed, failed);
    return failed == 0 ? 0 : 1;
}
