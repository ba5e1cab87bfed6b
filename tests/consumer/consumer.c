// SPDX-License-Identifier: MIT
/* Links the library and calls `matrix` through dorvane.h; exits 0 when the answers are the
 * expected ones and the header's version is the one that the build system reported
 * (DORVANE_REPORTED_VERSION: the CMake package's, pkg-config's or the subproject target's). */
#include <stdio.h>
#include <string.h>

#include <dorvane.h>

#ifndef DORVANE_REPORTED_VERSION
#error "DORVANE_REPORTED_VERSION: the version of dorvane that the build system found"
#endif
#if DORVANE_VERSION != DORVANE_VERSION_MAJOR * 10000 + DORVANE_VERSION_MINOR * 100 + DORVANE_VERSION_PATCH
#error "DORVANE_VERSION does not agree with DORVANE_VERSION_MAJOR, _MINOR and _PATCH"
#endif

static int version_agrees(void) {
    char numbers[40];
    snprintf(numbers, sizeof numbers, "%d.%d.%d", DORVANE_VERSION_MAJOR, DORVANE_VERSION_MINOR, DORVANE_VERSION_PATCH);
    if (strcmp(numbers, DORVANE_VERSION_STRING) != 0 || strcmp(DORVANE_VERSION_STRING, DORVANE_REPORTED_VERSION) != 0) {
        fprintf(stderr, "versions differ: dorvane.h has %s (string \"%s\"), the build system reported \"%s\"\n", numbers,
                DORVANE_VERSION_STRING, DORVANE_REPORTED_VERSION);
        return 0;
    }
    return 1;
}

int main(void) {
    const double a[4] = {1, 2, 3, 4};
    const double b[4] = {5, 6, 7, 8};
    const double expected[4] = {19, 22, 43, 50};
    const double singular[4] = {1, 2, 2, 4};
    double product[4], inverse[4];
    int32_t status = matrix('*', a, 2, 2, b, 2, 2, product, NULL, NULL);
    if (status != MATRIX_OK || memcmp(product, expected, sizeof product) != 0) {
        fprintf(stderr, "product: status %d, %g %g %g %g\n", (int)status, product[0], product[1], product[2],
                product[3]);
        return 1;
    }
    status = matrix('i', singular, 2, 2, NULL, 0, 0, inverse, NULL, NULL);
    if (status != MATRIX_ZERO_DIVISOR) {
        fprintf(stderr, "inverse of a singular matrix: status %d\n", (int)status);
        return 1;
    }
    if (!version_agrees()) return 1;
    printf("consumer_c: product and zero divisor as expected, version %s\n", DORVANE_VERSION_STRING);
    return 0;
}
