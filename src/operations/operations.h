// SPDX-License-Identifier: MIT
// The operations behind the entry: each checks its arguments in the order its contract gives,
// takes its scratch memory, and runs its algorithm.
#ifndef DORVANE_OPERATIONS_H
#define DORVANE_OPERATIONS_H

#include <stddef.h>
#include <stdint.h>

#include "build.h"
#include "dorvane.h"
#include "team.h"

DORVANE_NAMESPACE_BEGIN

// The library's own entry: everything `matrix` does (the counter reset, the case folding, the
// dispatch, the operation with its checks). The export only wraps it, and operations built on
// other operations call it, never the export, which another module of the process could
// interpose.
int32_t entry(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols, const double *b, uint32_t b_rows,
              uint32_t b_cols, double *result, double *result2, int32_t *swaps);

// The entry with a team of threads (team.h) that the operations may split their work over: the
// same checks, statuses and bits as entry(); crew null is entry() itself.
int32_t entry_on(const team *crew, int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols, const double *b,
                 uint32_t b_rows, uint32_t b_cols, double *result, double *result2, int32_t *swaps);

// The arguments of one call of the entry, minus the operation character.
struct call_args {
    const double *a;
    uint32_t a_rows;
    uint32_t a_cols;
    const double *b;
    uint32_t b_rows;
    uint32_t b_cols;
    double *result;
    double *result2;
    int32_t *swaps;
    const team *crew;  // threads the work may be split over; null: the caller's alone
};

// How many parts an operation splits `work` into on the call's team (parts_of, team.h).
inline size_t parts_for(const call_args &args, uint64_t work, uint64_t measured_least) {
    return parts_of(args.crew, work, measured_least);
}

// m * n * p, or the largest count where that does not fit 64 bits.
inline uint64_t volume(uint64_t m, uint64_t n, uint64_t p) {
    const uint64_t mn = m * n;  // each below 2^32
    return p != 0 && mn > UINT64_MAX / p ? UINT64_MAX : mn * p;
}

// A single operand as chosen by an operation's operand convention.
struct operand {
    const double *data;
    uint32_t rows;
    uint32_t cols;
};

// 'd', 'f' and 'x' take exactly one operand, in a or in b, and need a result: true when the
// pointers say so (both operands, neither, or no result is a bad argument).
inline bool one_operand_given(const call_args &args) {
    return (args.a == nullptr) != (args.b == nullptr) && args.result != nullptr;
}

// The operand of 'd', 'f' and 'x' (whichever of a and b is given), and of 'h' and 'i' (b when it
// is given, else a).
inline operand given_operand(const call_args &args) {
    return args.a != nullptr ? operand{args.a, args.a_rows, args.a_cols} : operand{args.b, args.b_rows, args.b_cols};
}
inline operand b_before_a(const call_args &args) {
    return args.b != nullptr ? operand{args.b, args.b_rows, args.b_cols} : operand{args.a, args.a_rows, args.a_cols};
}

// True when rows x cols doubles fit the address space: no caller's buffer can be larger, so a
// shape beyond it names no buffer and is refused with MATRIX_BAD_ARGUMENT before anything is
// read or written (on 32-bit builds from 2^29 elements on, on 64-bit builds from 2^61). Counts
// computed from such a shape would wrap into smaller ones. Scratch requests have their own
// guard: one too large for the address space is refused as MATRIX_NO_MEMORY.
inline bool addressable(uint32_t rows, uint32_t cols) {
    const uint64_t limit = static_cast<uint64_t>(SIZE_MAX) / sizeof(double);
    return rows == 0 || cols <= limit / rows;
}

// '+', '-', '.' and '*' take two operands and a result: MATRIX_BAD_ARGUMENT when a pointer is
// null, a count is 0 or an operand is not addressable, else MATRIX_OK.
inline int32_t check_two_operands(const call_args &args) {
    if (args.result == nullptr || args.a == nullptr || args.b == nullptr || args.a_rows == 0 ||
        args.a_cols == 0 || args.b_rows == 0 || args.b_cols == 0) {
        return MATRIX_BAD_ARGUMENT;
    }
    if (!addressable(args.a_rows, args.a_cols) || !addressable(args.b_rows, args.b_cols)) {
        return MATRIX_BAD_ARGUMENT;
    }
    return MATRIX_OK;
}

int32_t add(const call_args &args);            // '+'
int32_t subtract(const call_args &args);       // '-'
int32_t scale(const call_args &args);          // '.'
int32_t multiply(const call_args &args);       // '*'
int32_t transpose(const call_args &args);      // 'x'
int32_t pivot(const call_args &args);          // 'v'
int32_t triangularize(const call_args &args);  // 't'
int32_t determinant(const call_args &args);    // 'd'
int32_t invert(const call_args &args);         // 'i'
int32_t factorize(const call_args &args);      // 'f'
int32_t householder(const call_args &args);    // 'h'

DORVANE_NAMESPACE_END

#endif
