// SPDX-License-Identifier: MIT
// Every built level's table, indexed by level (static_cast<int>(isa)): what the fast builds
// dispatch through. The straightforward build does not refer to it, and so links the
// straightforward level alone.
#include "kernels/contract.h"

namespace dorvane {
namespace levels {

#define DORVANE_LEVEL_TABLE_ADDRESS(name) &name##_level,
extern const table *const level_tables[kBuiltLevels] = {DORVANE_BUILT_LEVELS(DORVANE_LEVEL_TABLE_ADDRESS)};
#undef DORVANE_LEVEL_TABLE_ADDRESS

}  // namespace levels
}  // namespace dorvane
