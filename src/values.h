// SPDX-License-Identifier: MIT
// Matrix entries as 8-byte values: the exact-zero test, the magnitude, and moves that carry the
// bits unchanged (no floating-point load, so a signalling NaN stays signalling even where a
// double would pass through the x87 stack). The same in every build of the library, so in
// namespace dorvane itself, where the kernels and every build find them.
#ifndef DORVANE_VALUES_H
#define DORVANE_VALUES_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace dorvane {

// +0.0 and -0.0 are zero; subnormals, infinities and NaNs are not. Tested on the bits.
inline bool is_zero(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7fffffffffffffffULL) == 0;
}

// |x| by clearing the sign bit. (mingw-w64's fabs for 32-bit x86 is x87 inline assembly, which
// would load the value into the x87 unit.)
inline double magnitude(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    bits &= 0x7fffffffffffffffULL;
    memcpy(&x, &bits, sizeof x);
    return x;
}

inline void exchange_entries(double *x, double *y, size_t count) {
    for (size_t j = 0; j < count; ++j) {
        uint64_t u;
        uint64_t v;
        memcpy(&u, &x[j], sizeof u);
        memcpy(&v, &y[j], sizeof v);
        memcpy(&x[j], &v, sizeof v);
        memcpy(&y[j], &u, sizeof u);
    }
}

// Copies one entry to another place.
inline void copy_entry(double *dst, const double *src) {
    memcpy(dst, src, sizeof(double));
}

// Copies count entries; a copy of a buffer onto itself is allowed and changes nothing.
inline void copy_entries(double *dst, const double *src, size_t count) {
    if (dst != src && count != 0) {
        memcpy(dst, src, count * sizeof(double));
    }
}

}  // namespace dorvane

#endif
