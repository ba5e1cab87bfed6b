// SPDX-License-Identifier: MIT
// QR by Householder reflections, with the explicit Q (m-by-m) and R (m-by-n).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dorvane.hpp>

int main() {
    namespace dv = dorvane::checked;
    const dorvane::dense a(3, 2, {1, 2,
                                  3, 4,
                                  5, 6});
    const dv::qr_result qr = dv::householder(a);
    for (uint32_t i = 0; i < 3; i++) std::printf("Q row %u: %.17g %.17g %.17g\n", i, qr.q(i, 0), qr.q(i, 1), qr.q(i, 2));
    for (uint32_t i = 0; i < 3; i++) std::printf("R row %u: %.17g %.17g\n", i, qr.r(i, 0), qr.r(i, 1));
    const dorvane::dense difference = dv::subtract(dv::multiply(qr.q, qr.r), a);  // Q R gives A back, up to rounding
    double largest = 0;
    for (double d : difference.values()) largest = std::max(largest, std::fabs(d));
    std::printf("largest |QR - A| = %.3g\n", largest);
    return 0;
}
