// SPDX-License-Identifier: MIT
// The caller's floating-point states that the library must give the documented bits under: the
// four rounding modes, flushing results to zero (x86 FTZ, ARM64 FZ) and reading subnormal
// operands as zero (x86 DAZ; ARM64's FZ does both), alone and with directed rounding. A test
// sets one around a call with `in_mode`, which restores the previous state on leaving, and asks
// `honoured` first: an emulator that ignores a bit runs that mode as the default, and a
// comparison under it would test nothing.
#ifndef DORVANE_TEST_FLOAT_MODES_H
#define DORVANE_TEST_FLOAT_MODES_H

#include <stdint.h>

#include <cfloat>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define DORVANE_TEST_X86 1
#include <xmmintrin.h>
#elif defined(__aarch64__)
#define DORVANE_TEST_ARM64 1
#endif

namespace testing_support {

enum class rounding { nearest, upward, downward, toward_zero };

struct float_mode {
    const char *name;
    rounding round;
    bool flush;          // results that would be subnormal become zero (FTZ; ARM64: FZ)
    bool subnormal_in;   // subnormal operands read as zero (DAZ; ARM64: part of FZ)
};

// Whether this architecture has the mode's bits (ARM64's FZ flushes operands and results
// together: a mode with only one of them does not exist there).
inline bool mode_exists(const float_mode &m) {
#if defined(DORVANE_TEST_X86)
    (void)m;
    return true;
#elif defined(DORVANE_TEST_ARM64)
    return m.flush == m.subnormal_in;
#else
    return m.round == rounding::nearest && !m.flush && !m.subnormal_in;
#endif
}

// Every state other than the default that the library is held to, on the architectures that have
// its bits.
inline const float_mode (&float_modes())[11] {
    static const float_mode modes[11] = {
        {"upward", rounding::upward, false, false},
        {"downward", rounding::downward, false, false},
        {"toward zero", rounding::toward_zero, false, false},
        {"flush to zero", rounding::nearest, true, false},
        {"denormals are zero", rounding::nearest, false, true},
        {"flush and denormals are zero", rounding::nearest, true, true},
        {"downward, flush to zero", rounding::downward, true, false},
        {"downward, denormals are zero", rounding::downward, false, true},
        {"downward, flush and denormals are zero", rounding::downward, true, true},
        {"upward, flush and denormals are zero", rounding::upward, true, true},
        {"toward zero, flush and denormals are zero", rounding::toward_zero, true, true},
    };
    return modes;
}

#if defined(DORVANE_TEST_X86)
using control_word = uint32_t;
inline control_word read_control() { return _mm_getcsr(); }
inline void write_control(control_word w) { _mm_setcsr(w); }
inline control_word with_mode(control_word w, const float_mode &m) {
    static const uint32_t kRounding[] = {0x0000u, 0x4000u, 0x2000u, 0x6000u};  // RC, bits 13-14
    w &= ~(0x6000u | 0x8000u | 0x0040u);
    return w | kRounding[static_cast<int>(m.round)] | (m.flush ? 0x8000u : 0u) | (m.subnormal_in ? 0x0040u : 0u);
}
#elif defined(DORVANE_TEST_ARM64)
using control_word = uint64_t;
inline control_word read_control() {
    uint64_t w;
    __asm__ volatile("mrs %0, fpcr" : "=r"(w));
    return w;
}
inline void write_control(control_word w) { __asm__ volatile("msr fpcr, %0" : : "r"(w)); }
inline control_word with_mode(control_word w, const float_mode &m) {
    static const uint64_t kRounding[] = {0u, 1u << 22, 2u << 22, 3u << 22};  // RMode, bits 22-23
    w &= ~((uint64_t{3} << 22) | (uint64_t{1} << 24));
    return w | kRounding[static_cast<int>(m.round)] | (m.flush ? uint64_t{1} << 24 : 0u);
}
#else
using control_word = int;
inline control_word read_control() { return 0; }
inline void write_control(control_word) {}
inline control_word with_mode(control_word w, const float_mode &) { return w; }
#endif

// The mode for the lifetime of the object; the state before it afterwards.
class in_mode {
public:
    explicit in_mode(const float_mode &m) : saved_(read_control()) { write_control(with_mode(saved_, m)); }
    ~in_mode() { write_control(saved_); }
    in_mode(const in_mode &) = delete;
    in_mode &operator=(const in_mode &) = delete;

private:
    control_word saved_;
};

// What this CPU (or emulator) computes for a few operations whose result shows each bit of the
// mode, under that mode: 1 + 3 * 2^-54 and -1 - 3 * 2^-54 round to a different pair in each of
// the four modes; DBL_MIN / 2 is subnormal unless results are flushed; a subnormal times 2^60 is
// normal unless operands are read as zero.
struct mode_signature {
    uint64_t up_from_one, down_from_minus_one, half_min, scaled_subnormal;
};

inline uint64_t bits_of(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline mode_signature observed_signature(const float_mode &m) {
    volatile double one = 1.0, tiny = 3.0 * 0x1p-54, least_normal = DBL_MIN, half = 0.5;
    volatile double subnormal = DBL_MIN / 4.0, scale = 0x1p60;
    // Volatile on both sides, so that the compiler computes them while the mode holds (without
    // -frounding-math it may move arithmetic across a change of the control register).
    volatile double results[4];
    {
        const in_mode mode(m);
        results[0] = one + tiny;
        results[1] = -one - tiny;
        results[2] = least_normal * half;
        results[3] = subnormal * scale;
    }
    return {bits_of(results[0]), bits_of(results[1]), bits_of(results[2]), bits_of(results[3])};
}

// The same operations as IEEE defines them under the mode.
inline mode_signature expected_signature(const float_mode &m) {
    const double up = 1.0 + 0x1p-52;
    const bool away_up = m.round == rounding::nearest || m.round == rounding::upward;
    const bool away_down = m.round == rounding::nearest || m.round == rounding::downward;
    return {bits_of(away_up ? up : 1.0), bits_of(away_down ? -up : -1.0),
            bits_of(m.flush ? 0.0 : DBL_MIN / 2.0), bits_of(m.subnormal_in ? 0.0 : DBL_MIN / 4.0 * 0x1p60)};
}

// Whether the CPU honours every bit of the mode.
inline bool honoured(const float_mode &m) {
    const mode_signature seen = observed_signature(m);
    const mode_signature wanted = expected_signature(m);
    return std::memcmp(&seen, &wanted, sizeof seen) == 0;
}

}  // namespace testing_support

#endif
