// SPDX-License-Identifier: MIT
/* A determinant: elimination with partial pivoting, then the product of the diagonal. */
#include <stdio.h>
#include <dorvane.h>

int main(void) {
    const double a[9] = { 2, -1,  0,
                         -1,  2, -1,
                          0, -1,  2};
    const double singular[4] = {1, 2, 2, 4};
    double det;
    if (matrix('d', a, 3, 3, NULL, 0, 0, &det, NULL, NULL) == MATRIX_OK) printf("det(a) = %.17g\n", det);
    if (matrix('d', singular, 2, 2, NULL, 0, 0, &det, NULL, NULL) == MATRIX_OK) printf("det(singular) = %.17g\n", det);
    /* A 0-by-0 matrix has no determinant here: MATRIX_BAD_ARGUMENT. */
    printf("0-by-0: status %d\n", (int)matrix('d', a, 0, 0, NULL, 0, 0, &det, NULL, NULL));
    return 0;
}
