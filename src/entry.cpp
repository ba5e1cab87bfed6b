// SPDX-License-Identifier: MIT
// The entry: reset the exchange counter, fold the letter, dispatch (the export that wraps it is
// export.cpp).
#include "operations/operations.h"

DORVANE_NAMESPACE_BEGIN

int32_t entry(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols, const double *b, uint32_t b_rows,
              uint32_t b_cols, double *result, double *result2, int32_t *swaps) {
    // Passes a null crew to entry_on; the nested operations elsewhere in the library also come
    // through here.
    return entry_on(nullptr, op, a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps);
}

int32_t entry_on(const team *crew, int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols, const double *b,
                 uint32_t b_rows, uint32_t b_cols, double *result, double *result2, int32_t *swaps) {
    // The exchange counter is zeroed before dispatch, so it reads zero even when the operation
    // later fails or the letter is unknown.
    if (swaps != nullptr) {
        *swaps = 0;
    }
    const call_args args = {a, a_rows, a_cols, b, b_rows, b_cols, result, result2, swaps, crew};
    // Only the low byte of op selects the operation, so higher bits are ignored: 0x178 & 0xff is
    // 0x78, 'x', a transpose. Letters match in either case, while '+', '-', '.' and '*' have one
    // form only.
    switch (static_cast<unsigned char>(op & 0xff)) {
    case '+': return add(args);
    case '-': return subtract(args);
    case '.': return scale(args);
    case '*': return multiply(args);
    case 'x': case 'X': return transpose(args);
    case 'v': case 'V': return pivot(args);
    case 't': case 'T': return triangularize(args);
    case 'd': case 'D': return determinant(args);
    case 'i': case 'I': return invert(args);
    case 'f': case 'F': return factorize(args);
    case 'h': case 'H': return householder(args);
    default: return MATRIX_UNKNOWN_OPERATION;
    }
}

DORVANE_NAMESPACE_END
