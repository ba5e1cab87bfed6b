// SPDX-License-Identifier: MIT
// Arithmetic kernels on raw arrays. They know nothing of statuses or of the argument
// conventions; each computes exactly the documented sequence of rounded operations.
//
// Every kernel exists once per instruction-set level: a read-only table of kernel pointers and the
// level's shape (contract.h), compiled once for every build; the plain names below take the
// table of the level that this call runs at (dispatch.cpp) and give it the caches that this build
// blocks for. The kernels are listed once, in kernel_list.h, with their contracts; the levels
// once, in contract.h.
//
// Preconditions are stated with each kernel; the test builds of the library check them
// (DORVANE_KERNEL_EXPECTS), the shipped library trusts its callers.
#ifndef DORVANE_KERNELS_H
#define DORVANE_KERNELS_H

#include <stddef.h>

#include "build.h"
#include "kernels/contract.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {

// The levels, their shapes and tables, and the kernels' own types: one contract for every build
// (contract.h).
using levels::first_column;
using levels::isa;
using levels::kBuiltLevels;
using levels::kHighestBuilt;
using levels::kSolveStripColumns;
using levels::shape;
using levels::table;
using levels::triangle_row;

// The highest level that this CPU and operating system run (up to the highest built). Asked of the
// CPU once per process (the answer never changes), with the caches' geometry, and kept with it in
// one word that every thread may compute and store (machine.h).
inline isa cpu_isa() {
    return static_cast<isa>(unpacked_level(machine_word()));
}

// The level that the kernels of this call use: cpu_isa(); straightforward in the straightforward
// build; lowered by the calling thread's cap in the build that tests every level.
isa active_isa();


// The plain-named kernels, one per entry of the kernel list (kernel_list.h, with each one's
// contract), defined in dispatch.cpp: each runs the kernel of the level of the call.
#define DORVANE_KERNEL(name, parameters) void name parameters;
#define DORVANE_KERNEL_WITH_CACHES DORVANE_KERNEL
#include "kernels/kernel_list.h"
#undef DORVANE_KERNEL_WITH_CACHES
#undef DORVANE_KERNEL

// How deep an update's packed blocks of b may be: an update's, within the stack budget, or a
// product's, where the caller knows that its thread's room holds that block beside its own areas
// (multiply_add_deep). The bits are the same either way.
enum class update_depth : unsigned char { within_budget, deep };

inline void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                         double *c, size_t ldc, update_depth depth) {
    if (depth == update_depth::deep) {
        multiply_add_deep(m, n, p, a, lda, b, ldb, c, ldc);
    } else {
        multiply_add(m, n, p, a, lda, b, ldb, c, ldc);
    }
}

inline void multiply_into(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                          double *c, size_t ldc, update_depth depth) {
    if (depth == update_depth::deep) {
        multiply_into_deep(m, n, p, a, lda, b, ldb, c, ldc);
    } else {
        multiply_into(m, n, p, a, lda, b, ldb, c, ldc);
    }
}

// The table of the level that this call runs at (active_isa()), and its shape.
const table &active_table();
inline const shape &active_shape() {
    return active_table().form;
}

}  // namespace kernels
DORVANE_NAMESPACE_END

// A kernel's precondition, checked in the test builds (a failed check aborts), assumed in the
// shipped library.
#if DORVANE_BUILD_CHECKS
#include <stdlib.h>
#define DORVANE_KERNEL_EXPECTS(condition) ((condition) ? (void)0 : abort())
#else
#define DORVANE_KERNEL_EXPECTS(condition) ((void)0)
#endif

#endif
