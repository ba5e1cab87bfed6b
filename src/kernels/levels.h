// SPDX-License-Identifier: MIT
// What a level's kernel file includes first: the contract (the shapes, the table, the caches) and
// the value helpers. The straightforward level (straightforward.cpp) is the reference: loops that
// read like their definitions. The generic level (generic.cpp) runs the shared bodies over the
// compiler's vector type on every architecture. The others exist only on x86, one source file
// each, compiled for their level with target attributes (target.h), so the rest of the library
// stays at the baseline of its platform. A level's file opens namespace dorvane::levels::<level>,
// takes its constants from its shape (shapes::<level>), includes the shared bodies, and ends with
// its table (level_table.h).
#ifndef DORVANE_KERNELS_LEVELS_H
#define DORVANE_KERNELS_LEVELS_H

#include <stddef.h>

#include <array>
#include <utility>

#include "kernels/contract.h"
#include "values.h"

#endif
