// SPDX-License-Identifier: MIT
// The cache geometries that the test builds with presets run under (tests/support/cache_preset.cpp
// holds their numbers), by index: 0 is the machine's own, as the CPU reports it. Framework-free.
#ifndef DORVANE_TEST_CACHE_PRESETS_H
#define DORVANE_TEST_CACHE_PRESETS_H

// machine   what the CPU reports, within the library's bounds
// xeon      first level 48 KiB, 12 ways; second level 2 MiB, 16 ways
// zen4      32 KiB, 8 ways; 1 MiB, 8 ways
// defaults  the library's geometry where the CPU does not answer
// smallest  the lower bounds of every field: 16 KiB, 4 ways; 256 KiB, 4 ways
// Lines of 64 bytes in all but the machine's.
constexpr const char *kCachePresetNames[] = {"machine", "xeon", "zen4", "defaults", "smallest"};
constexpr int kCachePresetCount = static_cast<int>(sizeof kCachePresetNames / sizeof kCachePresetNames[0]);

#endif
