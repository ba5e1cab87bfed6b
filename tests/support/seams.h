// SPDX-License-Identifier: MIT
// The seams of the test builds: what a test build of the library asks of its own test sources.
// Declared here, not in the library's headers: the library's sources include this file only in the
// builds that have a seam (cmake/DorvaneBuilds.cmake gives them this folder), and the shipped
// library has none.
//   level_cap()          in the build that tests every level (LEVEL_CAP; tests/diff/path_cap.cpp):
//                        the highest level that the calling thread may use;
//   preset_caches()      in the builds with cache presets (CACHE_PRESETS; cache_preset.cpp): the
//                        caches the calling thread runs under, or null for the machine's;
//   preset_stack_room()  in the same builds: the stack room the calling thread runs under in place
//                        of its own, or null for its own.
#ifndef DORVANE_TEST_SEAMS_H
#define DORVANE_TEST_SEAMS_H

#include <stddef.h>

#include "build.h"
#include "kernels/kernels.h"
#include "kernels/machine.h"

DORVANE_NAMESPACE_BEGIN
namespace kernels {
isa level_cap();
const caches *preset_caches();
}  // namespace kernels
const size_t *preset_stack_room();
DORVANE_NAMESPACE_END

#endif
