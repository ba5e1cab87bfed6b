// SPDX-License-Identifier: MIT
/* A shared library that exports a function of the library's common name, `matrix`, as any module
   of a host process might: it returns 99 and writes nothing. Preloaded (LD_PRELOAD), it comes
   first in the process's symbol lookup order. */
#include <stdint.h>

__attribute__((visibility("default"))) int32_t matrix(int32_t op, const double *a, uint32_t a_rows,
                                                      uint32_t a_cols, const double *b, uint32_t b_rows,
                                                      uint32_t b_cols, double *result, double *result2,
                                                      int32_t *swaps) {
    (void)op, (void)a, (void)a_rows, (void)a_cols, (void)b, (void)b_rows, (void)b_cols;
    (void)result, (void)result2, (void)swaps;
    return 99;
}
