// SPDX-License-Identifier: MIT
// A thread's floating-point control state, as a value that another thread can take on: on x86 the
// SSE control and status register (rounding mode, flush-to-zero, denormals-are-zero, the masks
// and the sticky exception flags), on ARM64 the control register FPCR and the status flags of
// FPSR. The arithmetic of the parts is SSE2 on x86 (never x87) and the FP/SIMD unit on ARM64, so
// this is all the state that decides its bits. Elsewhere there is none to carry.
#ifndef DORVANE_PARALLEL_FP_STATE_H
#define DORVANE_PARALLEL_FP_STATE_H

#include <stdint.h>

#include "build.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#endif

DORVANE_NAMESPACE_BEGIN
namespace parallel {

struct fp_state {
    uint64_t control = 0;
    uint64_t status = 0;
};

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
// MXCSR's six sticky exception flags.
constexpr uint32_t kExceptionFlags = 0x3f;

inline fp_state current_fp_state() {
    return fp_state{_mm_getcsr(), 0};
}
// The calling thread takes `state` on, its exception flags cleared.
inline void take_fp_state(const fp_state &state) {
    _mm_setcsr(static_cast<uint32_t>(state.control) & ~kExceptionFlags);
}
// The exception flags raised on this thread since take_fp_state().
inline uint64_t raised_flags() {
    return _mm_getcsr() & kExceptionFlags;
}
// The calling thread's state as it was (current_fp_state()), flags and all.
inline void restore_fp_state(const fp_state &state) {
    _mm_setcsr(static_cast<uint32_t>(state.control));
}
// Raises `flags` (raised_flags() of other threads) in the calling thread's state.
inline void raise_flags(uint64_t flags) {
    if ((flags & ~static_cast<uint64_t>(_mm_getcsr())) != 0) {
        _mm_setcsr(_mm_getcsr() | static_cast<uint32_t>(flags));
    }
}
#elif defined(__aarch64__)
// FPSR's cumulative exception flags (IOC, DZC, OFC, UFC, IXC, IDC).
constexpr uint64_t kExceptionFlags = 0x9f;

inline uint64_t read_fpcr() {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
inline uint64_t read_fpsr() {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpsr" : "=r"(value));
    return value;
}
inline void write_fpcr(uint64_t value) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
}
inline void write_fpsr(uint64_t value) {
    __asm__ __volatile__("msr fpsr, %0" : : "r"(value));
}
inline fp_state current_fp_state() {
    return fp_state{read_fpcr(), read_fpsr()};
}
inline void take_fp_state(const fp_state &state) {
    write_fpcr(state.control);
    write_fpsr(read_fpsr() & ~kExceptionFlags);
}
inline uint64_t raised_flags() {
    return read_fpsr() & kExceptionFlags;
}
inline void restore_fp_state(const fp_state &state) {
    write_fpcr(state.control);
    write_fpsr(state.status);
}
inline void raise_flags(uint64_t flags) {
    const uint64_t status = read_fpsr();
    if ((flags & ~status) != 0) {
        write_fpsr(status | flags);
    }
}
#else
inline fp_state current_fp_state() {
    return fp_state{};
}
inline void take_fp_state(const fp_state &) {}
inline uint64_t raised_flags() {
    return 0;
}
inline void restore_fp_state(const fp_state &) {}
inline void raise_flags(uint64_t) {}
#endif

}  // namespace parallel
DORVANE_NAMESPACE_END

#endif
