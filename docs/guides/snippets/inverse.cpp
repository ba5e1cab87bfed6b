// SPDX-License-Identifier: MIT
// An inverse, and what the status says when there is none.
#include <cstdio>
#include <dorvane.hpp>

// checked::inverse throws dorvane::error for every status but MATRIX_OK, so the catch takes the
// place of the C snippet's status tests, and e.code() carries the status.
static void invert(const char *name, const dorvane::dense &m) {
    try {
        const dorvane::dense inverse = dorvane::checked::inverse(m);
        std::printf("%s: [%.17g %.17g; %.17g %.17g]\n", name, inverse(0, 0), inverse(0, 1), inverse(1, 0), inverse(1, 1));
    } catch (const dorvane::error &e) {
        // The label MATRIX_ZERO_DIVISOR is printed beside the code's numeric value, cast to int.
        if (e.code() == dorvane::status::zero_divisor)
            std::printf("%s: MATRIX_ZERO_DIVISOR (%d), no inverse\n", name, static_cast<int>(e.code()));
        else
            std::printf("%s: status %d\n", name, static_cast<int>(e.code()));
    }
}

int main() {
    // Row-major values: element (0, 1) is 7; the determinant is 10, so this one inverts while the
    // next, with a second row twice its first, has none.
    invert("regular", dorvane::dense(2, 2, {4, 7, 2, 6}));
    invert("singular", dorvane::dense(2, 2, {1, 2, 2, 4}));
    return 0;
}
