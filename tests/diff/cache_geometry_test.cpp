// SPDX-License-Identifier: MIT
// The cache geometry of the machine's word (src/kernels/machine.h), in the build that tests every
// level: the CPU's cache leaves decoded, what they report brought into the library's bounds, the
// word packed and unpacked without losing a field, and the presets that the differential and
// robustness tests run under delivered to the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cache_presets.h"
#include "matrix_testing.h"

// The internals of the build that tests every level: this file is compiled with that build's
// header of which build it is, so `dorvane::` below reaches that build's inline namespace.
#include "kernels/kernels.h"
#include "kernels/machine.h"

namespace {

namespace k = dorvane::kernels;
using k::cache_geometry;

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * 1024;

// Shows bytes in whole KiB, truncated by integer division.
std::string text(const cache_geometry &c) {
    return std::to_string(c.bytes / kKiB) + " KiB, " + std::to_string(c.ways) + " ways, lines of " +
           std::to_string(c.line_bytes) + " bytes";
}

bool same(const cache_geometry &x, const cache_geometry &y) {
    return x.bytes == y.bytes && x.ways == y.ways && x.line_bytes == y.line_bytes;
}

// Within the bounds of machine.h for its level, with a power-of-two count of sets that make up
// its bytes exactly.
std::string out_of_bounds(const cache_geometry &c, int level) {
    const size_t min_bytes = level == 1 ? k::kMinFirstLevelBytes : k::kMinSecondLevelBytes;
    const size_t max_bytes = level == 1 ? k::kMaxFirstLevelBytes : k::kMaxSecondLevelBytes;
    // sets() runs only when ways and line size are both nonzero; otherwise sets is 0, which the
    // last check reports.
    const size_t sets = c.ways != 0 && c.line_bytes != 0 ? c.sets() : 0;
    if (c.bytes < min_bytes || c.bytes > max_bytes) return "bytes out of bounds: " + text(c);
    if (c.ways < k::kMinWays || c.ways > k::kMaxWays) return "ways out of bounds: " + text(c);
    // x & (x - 1) clears the lowest set bit, so the result is 0 only for a power of two or for 0.
    if (c.line_bytes < k::kMinLineBytes || c.line_bytes > k::kMaxLineBytes || (c.line_bytes & (c.line_bytes - 1)) != 0)
        return "line out of bounds: " + text(c);
    // The sets must also multiply back to the bytes exactly; 48 KiB at 8 ways of 64 bytes gives 96
    // sets, which fails here.
    if (sets == 0 || (sets & (sets - 1)) != 0 || sets * c.ways * c.line_bytes != c.bytes)
        return "sets not a power of two: " + text(c);
    // An empty string means in bounds, so EXPECT_EQ("", ...) prints the reason on failure.
    return "";
}

TEST(CacheGeometry, LeavesDecodeAsTheVendorsDocumentThem) {
    enum leaf { deterministic, amd_first, amd_second };
    struct decode_case {
        const char *what;
        leaf from;
        uint32_t ebx, ecx;  // ebx only for the deterministic leaves
        cache_geometry expected;
    };
    // Leaf 4 multiplies ways, partitions and line size from ebx, each plus one, by ecx + 1 sets:
    // 12 * 1 * 64 * 64 = 48 KiB, and partitions of 2 double 32 KiB to 64 KiB; fully associative
    // means one set (64 KiB / 64 = 1024 ways, 256 KiB / 64 = 4096), and codes 9 and 7 leave 0
    // ways.
    const decode_case cases[] = {
        {"leaf 4: 48 KiB, 12 ways, 64 sets", deterministic, (11u << 22) | 63u, 63, {48 * kKiB, 12, 64}},
        {"leaf 4: 2 MiB, 16 ways, 2048 sets", deterministic, (15u << 22) | 63u, 2047, {2 * kMiB, 16, 64}},
        {"leaf 0x8000001D: 32 KiB, 8 ways", deterministic, (7u << 22) | 63u, 63, {32 * kKiB, 8, 64}},
        {"two lines per tag count as sets", deterministic, (7u << 22) | (1u << 12) | 63u, 63, {64 * kKiB, 8, 64}},
        {"0x80000005: 48 KiB, 12 ways", amd_first, 0, 0x300c0140u, {48 * kKiB, 12, 64}},
        {"0x80000005: fully associative", amd_first, 0, 0x40ff0140u, {64 * kKiB, 1024, 64}},
        {"0x80000005: no ways", amd_first, 0, 0x40000140u, {64 * kKiB, 0, 64}},
        {"0x80000006: 1 MiB, code 6 = 8 ways", amd_second, 0, 0x04006140u, {kMiB, 8, 64}},
        {"0x80000006: 512 KiB, code 8 = 16 ways", amd_second, 0, 0x02008140u, {512 * kKiB, 16, 64}},
        {"0x80000006: code 0xA = 32 ways", amd_second, 0, 0x0400a140u, {kMiB, 32, 64}},
        {"0x80000006: code 0xF, fully associative", amd_second, 0, 0x0100f140u, {256 * kKiB, 4096, 64}},
        {"0x80000006: code 9, see leaf 0x8000001D", amd_second, 0, 0x04009140u, {kMiB, 0, 64}},
        {"0x80000006: code 7, reserved", amd_second, 0, 0x04007140u, {kMiB, 0, 64}},
        {"0x80000006: disabled", amd_second, 0, 0x0, {0, 0, 0}},
    };
    for (const decode_case &c : cases) {
        // Each case picks its decoder; only the deterministic leaf reads ebx.
        const cache_geometry got = c.from == deterministic ? k::from_cache_leaf(c.ebx, c.ecx)
                                   : c.from == amd_first   ? k::from_amd_first_level(c.ecx)
                                                           : k::from_amd_second_level(c.ecx);
        EXPECT_TRUE(same(c.expected, got)) << c.what << ": " << text(got) << ", expected " << text(c.expected);
    }
}

TEST(CacheGeometry, WhatTheCpuReportsIsBroughtIntoBounds) {
    struct bounds_case {
        const char *what;
        int level;
        cache_geometry reported, expected;
    };
    // Traced: 48 KiB at 8 ways of 64 bytes is 96 sets, cut to 64, giving 32 KiB; 4096 ways become
    // 24 ways of 256 sets, 24 * 256 * 64 = 384 KiB; 32 MiB at 16 ways is cut to 4 MiB, or 4096
    // sets.
    const bounds_case cases[] = {
        {"48 KiB, 12 ways kept", 1, {48 * kKiB, 12, 64}, {48 * kKiB, 12, 64}},
        {"2 MiB, 16 ways kept", 2, {2 * kMiB, 16, 64}, {2 * kMiB, 16, 64}},
        {"1.25 MiB, 20 ways kept (1024 sets)", 2, {1280 * kKiB, 20, 64}, {1280 * kKiB, 20, 64}},
        {"lines of 128 bytes kept", 2, {kMiB, 8, 128}, {kMiB, 8, 128}},
        {"nothing reported: the first level's default", 1, {0, 0, 0}, {32 * kKiB, 8, 64}},
        {"nothing reported: the second level's default", 2, {0, 0, 0}, {kMiB, 8, 64}},
        {"zero ways: the default", 2, {kMiB, 0, 64}, {kMiB, 8, 64}},
        {"96 sets rounded down to 64", 1, {48 * kKiB, 8, 64}, {32 * kKiB, 8, 64}},
        {"2 ways raised to 4, the bytes kept", 1, {64 * kKiB, 2, 64}, {64 * kKiB, 4, 64}},
        {"fully associative: 24 ways, sets to the lower bound", 2, {256 * kKiB, 4096, 64}, {384 * kKiB, 24, 64}},
        {"a third level reported as the second: 4 MiB", 2, {32 * kMiB, 16, 64}, {4 * kMiB, 16, 64}},
        {"8 KiB raised to 16 KiB", 1, {8 * kKiB, 4, 64}, {16 * kKiB, 4, 64}},
        {"128 KiB lowered to 64 KiB", 1, {128 * kKiB, 8, 64}, {64 * kKiB, 8, 64}},
        {"lines of 0 bytes: 64", 1, {32 * kKiB, 8, 0}, {32 * kKiB, 8, 64}},
        {"lines of 48 bytes: 64", 1, {48 * kKiB, 8, 48}, {32 * kKiB, 8, 64}},
        {"lines of 4 KiB: 64", 2, {8 * kMiB, 16, 4096}, {4 * kMiB, 16, 64}},
        {"the smallest geometry kept", 1, {16 * kKiB, 4, 64}, {16 * kKiB, 4, 64}},
        {"the smallest second level kept", 2, {256 * kKiB, 4, 64}, {256 * kKiB, 4, 64}},
    };
    for (const bounds_case &c : cases) {
        const cache_geometry got = k::within_bounds(c.reported, c.level);
        EXPECT_TRUE(same(c.expected, got)) << c.what << ": " << text(got) << ", expected " << text(c.expected);
        // Each result must also pass the separate bounds check above.
        EXPECT_EQ("", out_of_bounds(got, c.level)) << c.what;
        // Applying within_bounds a second time must change nothing.
        EXPECT_TRUE(same(got, k::within_bounds(got, c.level))) << c.what << ": in bounds, it stays as it is";
    }
    // Whatever the leaves hold (a hypervisor's garbage included): a geometry in bounds.
    const uint32_t registers[] = {0u, 1u, 63u, 0x8000u, 0x02c0003fu, 0x7fffffffu, 0xffffffffu};
    for (uint32_t ebx : registers) {
        for (uint32_t ecx : registers) {
            for (int level : {1, 2}) {
                const std::string where = "ebx " + std::to_string(ebx) + " ecx " + std::to_string(ecx);
                EXPECT_EQ("", out_of_bounds(k::within_bounds(k::from_cache_leaf(ebx, ecx), level), level)) << where;
                EXPECT_EQ("", out_of_bounds(k::within_bounds(k::from_amd_first_level(ecx), level), level)) << where;
                EXPECT_EQ("", out_of_bounds(k::within_bounds(k::from_amd_second_level(ecx), level), level)) << where;
            }
        }
    }
}

TEST(CacheGeometry, TheWordKeepsEveryFieldOfEveryGeometryInBounds) {
    // The extremes of every field and the presets' geometries, on either level.
    const std::vector<cache_geometry> firsts = {
        {16 * kKiB, 4, 32}, {16 * kKiB, 4, 128}, {64 * kKiB, 4, 32}, {48 * kKiB, 24, 64}, {48 * kKiB, 12, 64},
        {32 * kKiB, 8, 64}, {k::kMaxFirstLevelBytes, 16, 128}};
    const std::vector<cache_geometry> seconds = {
        {256 * kKiB, 4, 32}, {4 * kMiB, 4, 32}, {3 * kMiB, 24, 128}, {1280 * kKiB, 20, 64},
        {2 * kMiB, 16, 64}, {kMiB, 8, 64}, {256 * kKiB, 4, 64}};
    for (const cache_geometry &f : firsts) ASSERT_EQ("", out_of_bounds(f, 1));
    for (const cache_geometry &s : seconds) ASSERT_EQ("", out_of_bounds(s, 2));
    // Every built level, from 0 up to kHighestBuilt.
    for (int level = 0; level <= static_cast<int>(k::kHighestBuilt); ++level) {
        for (size_t i = 0; i < firsts.size(); ++i) {
            for (size_t j = 0; j < seconds.size(); ++j) {
                // As j runs over every index, (i + j) modulo the count pairs each first level with
                // each second level exactly once.
                const k::caches c{firsts[i], seconds[(i + j) % seconds.size()]};
                const uint32_t word = k::pack_machine(level, c);
                const std::string where = "level " + std::to_string(level) + ", " + text(c.first) + "; " + text(c.second);
                // A zero word means nothing was asked, so packing must never produce it.
                EXPECT_NE(0u, word) << where << ": a word that was asked for reads as not asked";
                // Every field fits in the low 25 bits.
                EXPECT_EQ(0u, word >> 25) << where << ": bits above the fields";
                EXPECT_EQ(level, k::unpacked_level(word)) << where;
                const k::caches back = k::unpacked_caches(word);
                EXPECT_TRUE(same(c.first, back.first)) << where << ": " << text(back.first);
                EXPECT_TRUE(same(c.second, back.second)) << where << ": " << text(back.second);
            }
        }
    }
}

TEST(CacheGeometry, EachPresetReachesTheLibraryOnTheCallingThreadOnly) {
    // The machine's own word: its level must equal cpu_isa(), and its caches must match a fresh
    // ask_caches().
    const uint32_t word = k::machine_word();
    ASSERT_NE(0u, word);
    EXPECT_EQ(static_cast<int>(k::cpu_isa()), k::unpacked_level(word));
    const k::caches machine = k::unpacked_caches(word);
    const k::caches asked = k::ask_caches();
    EXPECT_TRUE(same(asked.first, machine.first) && same(asked.second, machine.second))
        << "the word holds what the CPU answers now";
    // Logs the machine's geometry in the test output.
    std::printf("[ machine  ] level %d; first-level data cache %s; second level %s\n", k::unpacked_level(word),
                text(machine.first).c_str(), text(machine.second).c_str());

    struct expected_preset {
        const char *name;
        k::caches caches;
    };
    // The order must match kCachePresetNames, checked name by name below; preset 0 is the
    // machine's own geometry.
    const expected_preset presets[] = {
        {"machine", machine},
        {"xeon", {{48 * kKiB, 12, 64}, {2 * kMiB, 16, 64}}},
        {"zen4", {{32 * kKiB, 8, 64}, {kMiB, 8, 64}}},
        {"defaults", k::kDefaultCaches},
        {"smallest", {{16 * kKiB, 4, 64}, {256 * kKiB, 4, 64}}},
    };
    ASSERT_EQ(kCachePresetCount, static_cast<int>(sizeof presets / sizeof presets[0]));
    for (int p = 0; p < kCachePresetCount; ++p) {
        const expected_preset &e = presets[p];
        ASSERT_STREQ(e.name, kCachePresetNames[p]);
        // The call switches this thread to preset p and returns the preset before it; each pass
        // restores 0, so 0 is expected every time.
        EXPECT_EQ(0, dorvane_paths_cache_preset(p)) << e.name << ": the thread ran under the machine's before";
        const cache_geometry first = k::first_level_cache();
        const cache_geometry second = k::second_level_cache();
        cache_geometry other_thread{0, 0, 0};
        // Another thread reads its second level and is joined before the comparison; it must see
        // the machine's geometry, which shows the preset is per thread.
        std::thread([&] { other_thread = k::second_level_cache(); }).join();
        // Switching back returns p, which confirms that p was in effect for the reads above.
        EXPECT_EQ(p, dorvane_paths_cache_preset(0));
        EXPECT_TRUE(same(e.caches.first, first)) << e.name << ": " << text(first);
        EXPECT_TRUE(same(e.caches.second, second)) << e.name << ": " << text(second);
        // Each preset's geometry must itself lie within bounds.
        EXPECT_EQ("", out_of_bounds(first, 1)) << e.name;
        EXPECT_EQ("", out_of_bounds(second, 2)) << e.name;
        EXPECT_TRUE(same(machine.second, other_thread)) << e.name << ": another thread runs under the machine's";
    }
}

}  // namespace
