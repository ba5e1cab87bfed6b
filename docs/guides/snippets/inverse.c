// SPDX-License-Identifier: MIT
/* An inverse, and what the status says when there is none. */
#include <stdio.h>
#include <dorvane.h>

// Inverts a 2-by-2 matrix through `matrix` with operation 'i' (no second operand: NULL, 0, 0),
// prints the inverse row by row on MATRIX_OK, names MATRIX_ZERO_DIVISOR, and prints any other
// status as its number.
static void invert(const char *name, const double m[4]) {
    double inverse[4];
    int32_t status = matrix('i', m, 2, 2, NULL, 0, 0, inverse, NULL, NULL);
    if (status == MATRIX_OK)
        printf("%s: [%.17g %.17g; %.17g %.17g]\n", name, inverse[0], inverse[1], inverse[2], inverse[3]);
    else if (status == MATRIX_ZERO_DIVISOR)
        printf("%s: MATRIX_ZERO_DIVISOR (%d), no inverse\n", name, (int)status);
    else
        printf("%s: status %d\n", name, (int)status);
}

int main(void) {
    // The determinant here is 4*6 - 7*2 = 10, so an inverse exists; `singular` has a second row
    // twice its first, so its determinant is 0.
    const double regular[4] = {4, 7, 2, 6};
    const double singular[4] = {1, 2, 2, 4};
    invert("regular", regular);
    invert("singular", singular);
    return 0;
}
