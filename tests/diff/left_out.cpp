// SPDX-License-Identifier: MIT
// What this run of the differential tests leaves out, named before the tests run on lines of their
// own that start with SKIPPED, so that a run on a smaller CPU or a smaller run is never read as a
// full one (the stages that run this program on emulated CPUs print these lines):
// - the kernel levels that this build has but this CPU does not run (an emulator's CPU without
//   AVX-512, say): every test compares the levels up to dorvane_paths_cpu_level() only;
// - with DORVANE_DIFF_SMALL set (runners.h), the trials and shapes that a small run leaves out.
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "kernels/kernels.h"
#include "runners.h"

namespace {

#define DORVANE_LEVEL_NAME(name) #name,
const char *const kLevelNames[] = {DORVANE_BUILT_LEVELS(DORVANE_LEVEL_NAME)};
#undef DORVANE_LEVEL_NAME

class left_out : public ::testing::Environment {
public:
    void SetUp() override {
        const int top = dorvane_paths_cpu_level();
        for (int level = top + 1; level < dorvane::kernels::kBuiltLevels; ++level) {
            std::printf("SKIPPED kernel level %d (%s): this CPU does not run it, the differential tests "
                        "compare levels 0 to %d only\n",
                        level, kLevelNames[level], top);
        }
        if (small_run()) {
            std::printf("SKIPPED (DORVANE_DIFF_SMALL) all but a fifth of the differential tests' "
                        "random trials, and their fixed shapes of more than a million multiply-adds "
                        "or elements: every operation still runs on every level compared\n");
        }
        std::fflush(stdout);
    }
};

::testing::Environment *const registered = ::testing::AddGlobalTestEnvironment(new left_out);

}  // namespace
