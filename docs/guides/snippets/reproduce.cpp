// SPDX-License-Identifier: MIT
// The same result on every machine: inputs given exactly, results compared by their bits.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>
#include <dorvane.hpp>

static uint64_t bits(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// FNV-1a over the bit patterns, each taken from its lowest byte up.
static uint64_t fingerprint(const std::vector<double> &values) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (double value : values)
        for (int byte = 0; byte < 8; byte++) hash = (hash ^ ((bits(value) >> (8 * byte)) & 0xff)) * 0x100000001b3u;
    return hash;
}

int main() {
    const dorvane::dense a(4, 4, {4, 1, 2, 3,
                                  1, 5, 1, 2,
                                  2, 1, 6, 1,
                                  3, 2, 1, 7});
    const dorvane::dense inverse = dorvane::checked::inverse(a);
    std::printf("inverse[0][0] = %.17g, bits %016" PRIx64 "\n", inverse(0, 0), bits(inverse(0, 0)));
    std::printf("fingerprint of the inverse: %016" PRIx64 "\n", fingerprint(inverse.values()));
    return 0;
}
