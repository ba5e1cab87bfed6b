// SPDX-License-Identifier: MIT
// Loading and unloading dorvane.dll, 32-bit and 64-bit alike.
#include <windows.h>

#include "matrix_testing.h"

using namespace testing_support;

namespace {

// The load hook reports success on every load, and the export stays usable across reloads.
TEST(DllLoading, LoadsAndUnloadsRepeatedly) {
    for (int round = 0; round < 3; ++round) {
        HMODULE library = LoadLibraryA("dorvane.dll");
        ASSERT_NE(nullptr, library) << "error " << GetLastError();
        auto fn = reinterpret_cast<lib::entry_fn>(reinterpret_cast<void *>(GetProcAddress(library, "matrix")));
        ASSERT_NE(nullptr, fn);
        EXPECT_EQ(nullptr, GetProcAddress(library, "_matrix"));
        EXPECT_EQ(nullptr, GetProcAddress(library, "matrix@40"));
        double a[4] = {1, 2, 3, 4}, result[4];
        EXPECT_EQ(MATRIX_OK, fn('x', a, 2, 2, nullptr, 0, 0, result, nullptr, nullptr));
        EXPECT_TRUE(same_bits({1, 3, 2, 4}, vec(result, result + 4)));
        EXPECT_TRUE(FreeLibrary(library));
    }
}

}  // namespace
