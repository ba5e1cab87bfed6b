// SPDX-License-Identifier: MIT
// Solve A x = b with the library's operations alone: x = inverse(A) * b.
#include <cstdio>
#include <dorvane.hpp>

int main() {
    namespace dv = dorvane::checked;
    const dorvane::dense a(3, 3, {2, 1, 1,
                                  1, 3, 2,
                                  1, 0, 0});
    const dorvane::dense b(3, 1, {4, 5, 6});  // the right-hand side, a 3-by-1 matrix
    try {
        const dorvane::dense x = dv::multiply(dv::inverse(a), b);
        const dorvane::dense residual = dv::subtract(dv::multiply(a, x), b);  // the check: A x - b
        for (uint32_t i = 0; i < 3; i++)
            std::printf("x[%u] = %.17g  residual %.17g\n", i, x(i, 0), residual(i, 0));
    } catch (const dorvane::error &e) {
        if (e.code() == dorvane::status::zero_divisor) std::printf("A is singular: no unique solution\n");
        return 1;
    }
    return 0;
}
