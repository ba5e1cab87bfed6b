// SPDX-License-Identifier: MIT
/* Solve A x = b with the library's operations alone: x = inverse(A) * b. */
#include <stdio.h>
#include <dorvane.h>

int main(void) {
    const double a[9] = {2, 1, 1,
                         1, 3, 2,
                         1, 0, 0};
    const double b[3] = {4, 5, 6}; /* the right-hand side, a 3-by-1 matrix */
    double inverse[9], x[3], ax[3], residual[3];

    int32_t status = matrix('i', a, 3, 3, NULL, 0, 0, inverse, NULL, NULL);
    if (status == MATRIX_ZERO_DIVISOR) {
        printf("A is singular: no unique solution\n");
        return 1;
    }
    if (status != MATRIX_OK) return 1;
    matrix('*', inverse, 3, 3, b, 3, 1, x, NULL, NULL);  /* x = inverse(A) * b */
    matrix('*', a, 3, 3, x, 3, 1, ax, NULL, NULL);       /* the check: A x - b */
    matrix('-', ax, 3, 1, b, 3, 1, residual, NULL, NULL);
    for (int i = 0; i < 3; i++)
        printf("x[%d] = %.17g  residual %.17g\n", i, x[i], residual[i]);
    return 0;
}
