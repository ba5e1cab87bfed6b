// SPDX-License-Identifier: MIT
/* The same result on every machine: inputs given exactly, results compared by their bits. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <dorvane.h>

static uint64_t bits(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

/* FNV-1a over the bit patterns, each taken from its lowest byte up. */
static uint64_t fingerprint(const double *values, size_t count) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (size_t i = 0; i < count; i++)
        for (int byte = 0; byte < 8; byte++) hash = (hash ^ ((bits(values[i]) >> (8 * byte)) & 0xff)) * 0x100000001b3u;
    return hash;
}

int main(void) {
    const double a[16] = {4, 1, 2, 3,
                          1, 5, 1, 2,
                          2, 1, 6, 1,
                          3, 2, 1, 7};
    double inverse[16];
    if (matrix('i', a, 4, 4, NULL, 0, 0, inverse, NULL, NULL) != MATRIX_OK) return 1;
    printf("inverse[0][0] = %.17g, bits %016" PRIx64 "\n", inverse[0], bits(inverse[0]));
    printf("fingerprint of the inverse: %016" PRIx64 "\n", fingerprint(inverse, 16));
    return 0;
}
