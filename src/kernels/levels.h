// SPDX-License-Identifier: MIT
// The kernel table of each instruction-set level, one per entry of the level list (kernels.h).
// The portable level (portable.cpp) is the reference: straightforward loops that read like their
// definitions. The generic level (generic.cpp) runs the shared bodies over the compiler's vector
// type on every architecture. The others exist only on x86, one source file each, compiled for
// their level with target attributes (target.h), so the rest of the library stays at the
// baseline of its platform.
#ifndef DORVANE_KERNELS_LEVELS_H
#define DORVANE_KERNELS_LEVELS_H

#include <stddef.h>

#include "kernels/kernels.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {

// portable_level, generic_level, ...: each level's table, defined by its file (level_table.h).
#define DORVANE_LEVEL_TABLE_DECLARATION(name) extern const table name##_level;
DORVANE_BUILT_LEVELS(DORVANE_LEVEL_TABLE_DECLARATION)
#undef DORVANE_LEVEL_TABLE_DECLARATION

// Every built level's table, indexed by level (static_cast<int>(isa)).
extern const table *const level_tables[kBuiltLevels];

// The portable loops by name, for the faster levels' edges (e.g. the last columns of a back
// substitution that fill no vector).
namespace portable {
void solve_upper(size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                 double *y);
}

}  // namespace kernels
DORVANE_NAMESPACE_END

#endif
