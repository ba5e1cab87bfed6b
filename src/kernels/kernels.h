// SPDX-License-Identifier: MIT
// Arithmetic kernels on raw arrays. They know nothing of statuses or of the argument
// conventions; each computes exactly the documented sequence of rounded operations.
//
// Every kernel exists once per instruction-set level: a read-only table of kernel pointers per
// level (levels.h), and the plain names below, which take the table of the level that this call
// runs at (dispatch.cpp). The kernels are listed once, in kernel_list.h, with their contracts;
// the levels once, below.
//
// Preconditions are stated with each kernel; the test builds of the library check them
// (DORVANE_KERNEL_EXPECTS), the shipped library trusts its callers.
#ifndef DORVANE_KERNELS_H
#define DORVANE_KERNELS_H

#include <stddef.h>

#include "build.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {

// The instruction-set levels, X(name) each, in increasing order: each level's CPU runs every
// level below it. The portable and generic levels are built everywhere (the generic level runs
// the shared bodies over the compiler's own vectors); the others are x86's and built there only.
// Each level has its file, <name>.cpp, whose namespace <name> holds its kernels and which defines
// its table, <name>_level (level_table.h). A new level is one entry here and its file.
#define DORVANE_LEVELS_EVERYWHERE(X) X(portable) X(generic)
#define DORVANE_LEVELS_X86(X) X(sse2) X(avx2) X(avx512)
#if defined(DORVANE_X86)
#define DORVANE_BUILT_LEVELS(X) DORVANE_LEVELS_EVERYWHERE(X) DORVANE_LEVELS_X86(X)
#else
#define DORVANE_BUILT_LEVELS(X) DORVANE_LEVELS_EVERYWHERE(X)
#endif

#define DORVANE_LEVEL_ENUMERATOR(name) name,
enum class isa : int {
    DORVANE_LEVELS_EVERYWHERE(DORVANE_LEVEL_ENUMERATOR)  // 0, 1
    DORVANE_LEVELS_X86(DORVANE_LEVEL_ENUMERATOR)         // 2, 3, 4
};
#undef DORVANE_LEVEL_ENUMERATOR

// The number of levels built for this architecture, and the highest of them.
#define DORVANE_LEVEL_COUNT(name) +1
constexpr int kBuiltLevels = 0 DORVANE_BUILT_LEVELS(DORVANE_LEVEL_COUNT);
#undef DORVANE_LEVEL_COUNT
constexpr isa kHighestBuilt = static_cast<isa>(kBuiltLevels - 1);

// The highest level that this CPU and operating system run (up to the highest built). Asked of the
// CPU once per process (the answer never changes), with the caches' geometry, and kept with it in
// one word that every thread may compute and store (machine.h).
inline isa cpu_isa() {
    return static_cast<isa>(unpacked_level(machine_word()));
}

// The level that the kernels of this call use: cpu_isa(); portable in the straightforward
// build; lowered by the calling thread's cap in the build that tests every level.
isa active_isa();

// Only in the build that tests every level, defined by that build's own source: the highest
// level that the calling thread may use.
isa level_cap();

// What a step of elimination (eliminate_below) leaves in the column its factors come from: the
// combination, as in every other column; the value each factor came from, untouched; or the
// factor itself.
enum class first_column : unsigned char { combined, kept, factor };

// The plain-named kernels, one per entry of the kernel list (kernel_list.h, with each one's
// contract): each runs the kernel of the level that the list names for the call.
#define DORVANE_KERNEL(name, parameters, arguments, level, precondition) void name parameters;
#include "kernels/kernel_list.h"
#undef DORVANE_KERNEL

// The kernels of one level, one pointer per entry of the kernel list, in its order.
struct table {
#define DORVANE_KERNEL(name, parameters, arguments, level, precondition) void(*name) parameters;
#include "kernels/kernel_list.h"
#undef DORVANE_KERNEL
};

// The widest strip of columns that a back substitution (solve_upper) solves together, at every
// level: its staging room is (n - split) times this many doubles.
constexpr size_t kSolveStripColumns = 64;

// Row i of an upper triangle of row stride ld, as a pointer that is indexed by the column j >= i.
// Packed, the rows lie end to end from their diagonals (n, n - 1, ..., 1 entries for ld = n), so
// row i begins i * (i + 1) / 2 entries before row i of the full matrix would.
inline const double *triangle_row(const double *u, size_t ld, bool packed, size_t i) {
    return u + i * ld - (packed ? i * (i + 1) / 2 : 0);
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
