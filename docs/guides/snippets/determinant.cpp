// SPDX-License-Identifier: MIT
// A determinant: elimination with partial pivoting, then the product of the diagonal.
#include <cstdio>
#include <dorvane.hpp>

int main() {
    const dorvane::dense a(3, 3, { 2, -1,  0,
                                  -1,  2, -1,
                                   0, -1,  2});
    std::printf("det(a) = %.17g\n", dorvane::checked::determinant(a));
    std::printf("det(singular) = %.17g\n", dorvane::checked::determinant(dorvane::dense(2, 2, {1, 2, 2, 4})));
    // A 0-by-0 matrix has no determinant here: MATRIX_BAD_ARGUMENT.
    double det;
    std::printf("0-by-0: status %d\n", static_cast<int>(dorvane::determinant(dorvane::dense(0, 0), det)));
    return 0;
}
