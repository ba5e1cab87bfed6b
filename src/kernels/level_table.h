// SPDX-License-Identifier: MIT
// The table of one level: included by the level's file (after its kernels, in namespace
// dorvane::levels) with DORVANE_LEVEL naming the level, whose namespace holds its shape
// (kShape) and a kernel of every name in the kernel list. Defines <level>_level; no include
// guard.
#define DORVANE_LEVEL_PASTE(level, suffix) level##suffix
#define DORVANE_LEVEL_TABLE(level) DORVANE_LEVEL_PASTE(level, _level)
#define DORVANE_KERNEL(name, parameters) DORVANE_LEVEL::name,
#define DORVANE_KERNEL_WITH_CACHES DORVANE_KERNEL

extern const table DORVANE_LEVEL_TABLE(DORVANE_LEVEL) = {
    DORVANE_LEVEL::kShape,
#include "kernels/kernel_list.h"
};

#undef DORVANE_KERNEL_WITH_CACHES
#undef DORVANE_KERNEL
#undef DORVANE_LEVEL_TABLE
#undef DORVANE_LEVEL_PASTE
#undef DORVANE_LEVEL
