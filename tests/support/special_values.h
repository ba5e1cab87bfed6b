// SPDX-License-Identifier: MIT
// The special values the test programs feed the library: signed zeros, infinities, quiet and
// signalling NaNs with payloads, subnormals, extremes and values next to rounding ties. Held as
// bit patterns, built without floating-point arithmetic: on 32-bit x86 a double returned from a
// function or copied through the x87 unit loses the signalling bit of a NaN, so a program that
// must keep it turns the bits into a double only in the buffer it hands to the library. No test
// framework: the corpus, the differential tests and the fuzzer use it.
#ifndef DORVANE_TEST_SPECIAL_VALUES_H
#define DORVANE_TEST_SPECIAL_VALUES_H

#include <stdint.h>

namespace testing_support {

constexpr uint64_t kSignBit = 0x8000000000000000ULL;
constexpr uint64_t kMantissaBits = 0x000fffffffffffffULL;
constexpr uint64_t kPlusInfinityBits = 0x7ff0000000000000ULL;
constexpr uint64_t kMinusInfinityBits = 0xfff0000000000000ULL;
constexpr uint64_t kQuietNanBits = 0x7ff8000000000000ULL;

// One fixed pattern of each kind. The corpus draws them by index over the whole list, so the list
// is part of the corpus's pinned inputs (tests/golden/golden.txt): changing, reordering or adding
// an entry changes them.
constexpr uint64_t kSpecialValueBits[] = {
    0x0000000000000000ULL,  // +0
    0x8000000000000000ULL,  // -0
    0x7ff0000000000000ULL,  // +inf
    0xfff0000000000000ULL,  // -inf
    0x7ff8000000000000ULL,  // quiet NaN
    0x7ff80000000beef1ULL,  // quiet NaN with payload
    0xfff8000000c0ffeeULL,  // negative quiet NaN with payload
    0x7ff0000000000badULL,  // signalling NaN
    0x0000000000000001ULL,  // smallest subnormal
    0x800fffffffffffffULL,  // largest subnormal, negative
    0x0008000000000000ULL,  // subnormal
    0x0010000000000000ULL,  // smallest normal
    0x7fefffffffffffffULL,  // largest finite
    0xffefffffffffffffULL,  // most negative finite
    0x7e37e43c8800759cULL,  // 1e300
    0x01a56e1fc2f8f359ULL,  // 1e-300
    0x3ff0000000000000ULL,  // 1
    0xbff0000000000000ULL,  // -1
    0x3ca0000000000000ULL,  // 2^-53: 1 + this is a tie
    0x3cb8000000000000ULL,  // 3 * 2^-53: a tie that rounds up
    0x3ff0000000000001ULL,  // 1 + 2^-52
    0x3fe0000000000000ULL,  // 0.5
    0x4340000000000000ULL,  // 2^53
};
constexpr uint32_t kSpecialValueCount = sizeof kSpecialValueBits / sizeof kSpecialValueBits[0];

// A special value with its payload, sign or magnitude drawn as well, from the generator r:
// r.pick(n) is uniform in [0, n), r.random_bits() gives 64 random bits. One of eight kinds, in
// this order of draws: r.pick(8) for the kind, then
//   0, 1: +0.0, -0.0
//   2, 3: +inf, -inf
//   4: a quiet NaN with payload 1 + r.pick(2^20)
//   5: a negative signalling NaN with payload 1 + r.pick(2^20)
//   6: a subnormal (or the smallest normal) of magnitude bits 1 + (r.random_bits() & mantissa),
//      positive when r.pick(2) is not 0
//   7: 1e308 when r.pick(2) is not 0, else -1e-308 (subnormal)
template <class Random>
uint64_t draw_special_bits(Random &r) {
    switch (r.pick(8)) {
    case 0: return 0;
    case 1: return kSignBit;
    case 2: return kPlusInfinityBits;
    case 3: return kMinusInfinityBits;
    case 4: return kQuietNanBits | (1 + r.pick(1u << 20));
    case 5: return kMinusInfinityBits | (1 + r.pick(1u << 20));
    case 6: {
        const uint64_t magnitude = 1 + (r.random_bits() & kMantissaBits);
        return r.pick(2) != 0 ? magnitude : magnitude | kSignBit;
    }
    default: return r.pick(2) != 0 ? 0x7fe1ccf385ebc8a0ULL : 0x800730d67819e8d2ULL;  // 1e308, -1e-308
    }
}

}  // namespace testing_support

#endif
