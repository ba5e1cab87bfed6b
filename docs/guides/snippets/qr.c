// SPDX-License-Identifier: MIT
/* QR by Householder reflections, with the explicit Q (m-by-m) and R (m-by-n). */
#include <math.h>
#include <stdio.h>
#include <dorvane.h>

int main(void) {
    const double a[6] = {1, 2,
                         3, 4,
                         5, 6};
    double q[9], r[6], qr[6], difference[6], largest = 0;
    if (matrix('h', a, 3, 2, NULL, 0, 0, q, r, NULL) != MATRIX_OK) return 1;
    for (int i = 0; i < 3; i++) printf("Q row %d: %.17g %.17g %.17g\n", i, q[3 * i], q[3 * i + 1], q[3 * i + 2]);
    for (int i = 0; i < 3; i++) printf("R row %d: %.17g %.17g\n", i, r[2 * i], r[2 * i + 1]);
    matrix('*', q, 3, 3, r, 3, 2, qr, NULL, NULL); /* Q R gives A back, up to rounding */
    matrix('-', qr, 3, 2, a, 3, 2, difference, NULL, NULL);
    for (int i = 0; i < 6; i++) largest = fmax(largest, fabs(difference[i]));
    printf("largest |QR - A| = %.3g\n", largest);
    return 0;
}
