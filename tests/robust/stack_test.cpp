// SPDX-License-Identifier: MIT
// The stack budget: no call of `matrix` may use more than 96 KiB of its thread's stack where the
// room its thread has is not known, so that a thread whose whole stack is 128 KiB (musl's default,
// thread pools, fibers) keeps 32 KiB for its own frames; where the room is known (every Windows
// thread, a Linux process's first thread), at most half of that room more. Every operation runs at
// sizes that reach each of its paths (direct and packed products, panels and tiles of the
// eliminations and the factorization up to order 2048 and 4096, the fast and the literal
// reduction of "h"):
//   SmallStack  on threads whose whole stack is 128 KiB, 256 KiB and 1 MiB (Linux: a POSIX thread
//               with a guard below it; Windows: CreateThread with that reservation, and a fiber
//               of 128 KiB); the outcome must be the bits of the same call on the main thread;
//   StackPeak   on a thread whose stack is first filled with a pattern: the deepest byte the call
//               touched gives its stack use, printed per case ("[ stack    ]" lines) and checked
//               against the budget; on Windows also where the thread has 1 MiB of room.
//   StackPeakAtLevels  the same measure on the fast test build at each kernel level that the CPU
//               runs, under each cache preset, and with 1 MiB of room (where that build is
//               linked: Linux).
// With DORVANE_ROBUST_SMALL set in the environment (sanitizer builds), only sizes up to 300, which
// still reach every blocked path.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cache_presets.h"
#include "cases.h"
#include "matrix_testing.h"
#include "threads.h"

namespace {

using robust::call_case;
using testing_support::canaries;
using testing_support::canary;

constexpr size_t kSmallStackBytes = 128 * 1024;
constexpr size_t kBudgetBytes = 96 * 1024;
// A thread whose room is known, and what a call may use there: the budget and half the room.
constexpr size_t kKnownRoomBytes = 1024 * 1024;
constexpr size_t kKnownRoomAllowance = kBudgetBytes + kKnownRoomBytes / 2;
// The room of a Linux process's first thread under the usual limit, where the eliminations also
// pack their panels' pivot rows once (test build only, below).
constexpr size_t kFirstThreadRoomBytes = size_t(8) << 20;

#if defined(_WIN64)
const char *const kPlatform = "Windows x86-64";
#elif defined(_WIN32)
const char *const kPlatform = "Windows 32-bit";
#elif defined(__x86_64__)
const char *const kPlatform = "Linux x86-64";
#else
const char *const kPlatform = "Linux";
#endif

bool small_sizes() { return std::getenv("DORVANE_ROBUST_SMALL") != nullptr; }

struct stack_case {
    call_case call;
    bool nan_in_operand;  // the last element of `a` is a NaN ("h" then takes its literal path)
};

// `a` in slot 0, `b` (when it has elements) in slot 1, then the outputs in new slots, or `result`
// over `a`.
stack_case make(char op, uint32_t ar, uint32_t ac, uint32_t br, uint32_t bc, size_t result_size,
                size_t result2_size, bool result_over_a = false, bool nan = false) {
    call_case c{};
    c.op = op;
    c.a_rows = ar;
    c.a_cols = ac;
    c.b_rows = br;
    c.b_cols = bc;
    c.with_swaps = true;
    c.values = 0;
    c.rejected_with = 0;
    auto add = [&c](size_t size, bool operand) {
        c.slot_size.push_back(size);
        c.slot_is_operand.push_back(operand);
        return static_cast<int>(c.slot_size.size() - 1);
    };
    c.a = add(size_t(ar) * ac, true);
    c.b = size_t(br) * bc != 0 ? add(size_t(br) * bc, true) : robust::kNull;
    if (result_over_a) {
        c.result = c.a;
        if (c.slot_size[0] < result_size) c.slot_size[0] = result_size;
    } else {
        c.result = add(result_size, false);
    }
    c.result2 = result2_size != 0 ? add(result2_size, false) : robust::kNull;
    c.name = std::string(1, op) + " a " + std::to_string(ar) + "x" + std::to_string(ac);
    if (c.b != robust::kNull) c.name += " b " + std::to_string(br) + "x" + std::to_string(bc);
    if (result_over_a) c.name += " result=a";
    if (nan) c.name += " with a NaN";
    return {c, nan};
}

// The cases of one operation; `largest` is the largest order of every operation but "f" (whose
// largest is twice that). With `small` (and 300 for `largest`), the small table: shapes up to 300
// only, which still reach every blocked path.
std::vector<stack_case> cases_for(char op, uint32_t largest, bool small) {
    const uint32_t big = largest;
    std::vector<stack_case> out;
    auto square = [](uint32_t n) { return size_t(n) * n; };
    switch (op) {
    case '+': case '-':
        for (uint32_t n : {7u, 63u, big}) out.push_back(make(op, n, n + 1, n, n + 1, size_t(n) * (n + 1), 0));
        out.push_back(make(op, big, big, big, big, square(big), 0, true));
        break;
    case '.':
        for (uint32_t n : {7u, big}) out.push_back(make(op, n, n, 1, 1, square(n), 0));
        out.push_back(make(op, big, big, 1, 1, square(big), 0, true));
        break;
    case '*': {
        const uint32_t shapes[][3] = {{1, 1, 1}, {64, 64, 64}, {200, 513, 300}, {big, big, big}};
        for (const auto &s : shapes) out.push_back(make(op, s[0], s[1], s[1], s[2], size_t(s[0]) * s[2], 0));
        const uint32_t n = small ? 130 : 300;
        out.push_back(make(op, n, n, n, n, square(n), 0, true));
        break;
    }
    case 'x':
        for (uint32_t n : {5u, 33u, big}) out.push_back(make(op, n, n, 0, 0, square(n), 0));
        out.push_back(make(op, big, big, 0, 0, square(big), 0, true));
        break;
    case 'v': case 't':
        out.push_back(make(op, 100, 100, 0, 0, square(100), 0));
        for (uint32_t m : {3u, 64u}) out.push_back(make(op, big, big, big, m, square(big), size_t(big) * m));
        break;
    case 'd':
        for (uint32_t n : {5u, 100u, big}) out.push_back(make(op, n, n, 0, 0, 1, 0));
        break;
    case 'i':
        for (uint32_t n : {5u, 100u, big}) out.push_back(make(op, n, n, 0, 0, square(n), 0));
        break;
    case 'f': {
        std::vector<uint32_t> orders = {5, 64, 300};
        if (!small) orders.insert(orders.end(), {1000, big, 2 * big});
        for (uint32_t n : orders) out.push_back(make(op, n, n, 0, 0, square(n), 0));
        // In place the blocks go through the stack tile all the way down.
        for (uint32_t n : {64u, big}) out.push_back(make(op, n, n, 0, 0, square(n), 0, true));
        break;
    }
    case 'h': {
        const uint32_t shapes[][2] = {{9, 5}, {small ? 130u : 300u, 120}, {small ? 130u : 256u, small ? 130u : 256u}};
        for (const auto &s : shapes) out.push_back(make(op, s[0], s[1], 0, 0, square(s[0]), size_t(s[0]) * s[1]));
        const uint32_t m = small ? 70 : 96, n = small ? 50 : 64;
        out.push_back(make(op, m, n, 0, 0, square(m), size_t(m) * n, false, true));
        break;
    }
    default:
        break;
    }
    return out;
}

// The table of one operation up to `largest`, or with DORVANE_ROBUST_SMALL set the small table and
// one "t", one "d" and one "f" in place of order 1024, where the paths that follow the room begin.
std::vector<stack_case> table_for(char op, uint32_t largest) {
    if (!small_sizes()) return cases_for(op, largest, false);
    std::vector<stack_case> cases = cases_for(op, 300, true);
    if (op == 't') cases.push_back(make(op, 1024, 1024, 0, 0, size_t(1024) * 1024, 0));
    if (op == 'd') cases.push_back(make(op, 1024, 1024, 0, 0, 1, 0));
    if (op == 'f') cases.push_back(make(op, 1024, 1024, 0, 0, size_t(1024) * 1024, 0, true));
    return cases;
}

// Runs the case with its slots (each followed by a canary) through `run`, which is given the call
// of the entry to make: on this thread or another. The outcome holds every slot with its canary.
robust::outcome call_through(const stack_case &sc, const std::function<void(const std::function<void()> &)> &run,
                             lib::entry_fn entry = lib::entry()) {
    const call_case &c = sc.call;
    std::vector<std::vector<double>> data = robust::initial_slots(c);
    if (sc.nan_in_operand) data[c.a][c.slot_size[c.a] - 1] = testing_support::qnan();
    std::vector<double *> slots;
    for (auto &v : data) {
        v.push_back(canary());
        slots.push_back(v.data());
    }
    std::vector<double> forbidden = canaries(16);
    const robust::call_pointers p = robust::pointers_for(c, slots, forbidden.data());
    int32_t swaps = testing_support::kSwapsCanary;
    int32_t status = -1;
    int32_t *swaps_pointer = c.with_swaps ? &swaps : nullptr;
    run([&] {
        status = entry(c.op, p.a, c.a_rows, c.a_cols, p.b, c.b_rows, c.b_cols, p.result, p.result2, swaps_pointer);
    });
    return {status, swaps, std::move(data)};
}

void on_this_thread(const std::function<void()> &call) { call(); }

// The tools themselves. A frame of `kilobytes` KiB, every byte written.
template <size_t kilobytes>
__attribute__((noinline)) void fill_frame() {
    volatile unsigned char frame[kilobytes * 1024];
    for (size_t k = 0; k < sizeof frame; ++k) frame[k] = static_cast<unsigned char>(k);
}

TEST(StackMeasurement, SeesAFrameOfKnownSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the stack use of a sanitizer build is not the program's";
#endif
    const size_t peak = testing_support::measure_stack_use(fill_frame<40>);
    EXPECT_GE(peak, size_t{40 * 1024});
    EXPECT_LE(peak, size_t{42 * 1024});
    const size_t nothing = testing_support::measure_stack_use([] {});
    EXPECT_LE(nothing, size_t{1024}) << "a body that uses no stack";
}

// The small thread has room for the budget and its caller's own frames (the other direction,
// that it has no more, is what the operations over the budget show by crashing).
TEST(StackMeasurement, SmallThreadHoldsTheBudgetAndMore) {
    EXPECT_TRUE(testing_support::run_on_small_stack(kSmallStackBytes, fill_frame<kBudgetBytes / 1024 + 16>));
}

class SmallStack : public ::testing::TestWithParam<char> {};
class StackPeak : public ::testing::TestWithParam<char> {};

// The operations whose work area follows the room their thread has (the eliminations: "t", "v",
// "d", "i"; the factorization in place: "f"); the others run the same code in every thread, so
// the threads larger than 128 KiB run only these.
bool reads_the_room(char op) { return op == 't' || op == 'v' || op == 'd' || op == 'i' || op == 'f'; }

TEST_P(SmallStack, CallsOnSmallThreadsGiveTheMainThreadsBits) {
    const char op = GetParam();
    for (const stack_case &sc : table_for(op, 2048)) {
        SCOPED_TRACE(sc.call.name);
        const robust::outcome expected = call_through(sc, on_this_thread);
        ASSERT_EQ(MATRIX_OK, expected.status) << "the case does not run its paths to the end";
        for (size_t kib : {128u, 256u, 1024u}) {
            if (kib != kSmallStackBytes / 1024 && !reads_the_room(op)) continue;
            // A crash here is a stack overflow of the small thread: say which call made it.
            std::printf("[ stack    ] %s on a thread of %zu KiB\n", sc.call.name.c_str(), kib);
            std::fflush(stdout);
            bool started = false;
            const robust::outcome actual = call_through(sc, [&](const std::function<void()> &call) {
                started = testing_support::run_on_small_stack(kib * 1024, call);
            });
            ASSERT_TRUE(started) << "no thread with a " << kib << " KiB stack could be created";
            EXPECT_EQ("", robust::difference(expected, actual)) << "on a thread of " << kib << " KiB";
        }
    }
}

#if defined(_WIN32)
// A fiber carries its own stack, and the thread environment block describes it while it runs.
TEST_P(SmallStack, CallsInA128KiBFiberGiveTheMainThreadsBits) {
    for (const stack_case &sc : table_for(GetParam(), 2048)) {
        SCOPED_TRACE(sc.call.name);
        const robust::outcome expected = call_through(sc, on_this_thread);
        std::printf("[ stack    ] %s in a fiber of %zu KiB\n", sc.call.name.c_str(), kSmallStackBytes / 1024);
        std::fflush(stdout);
        bool made = false;
        const robust::outcome actual = call_through(sc, [&](const std::function<void()> &call) {
            made = testing_support::run_on_small_fiber(kSmallStackBytes, call);
        });
        ASSERT_TRUE(made) << "no fiber with a 128 KiB stack could be made";
        EXPECT_EQ("", robust::difference(expected, actual));
    }
}
#endif

TEST_P(StackPeak, EveryCallStaysWithinTheBudget) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the stack use of a sanitizer build is not the library's";
#endif
    // The thread of 128 KiB, whose calls keep to the budget, and (Windows, where a thread's room
    // is known) one of 1 MiB, whose calls may take half of it more.
    struct room {
        size_t told;
        size_t allowed;
        const char *label;
    };
    std::vector<room> rooms = {{kSmallStackBytes, kBudgetBytes, ""}};
#if defined(_WIN32)
    if (reads_the_room(GetParam())) rooms.push_back({kKnownRoomBytes, kKnownRoomAllowance, " with 1 MiB of room"});
#endif
    for (const stack_case &sc : table_for(GetParam(), 2048)) {
        for (const room &r : rooms) {
            SCOPED_TRACE(sc.call.name + r.label);
            size_t peak = 0;
            const robust::outcome o = call_through(sc, [&](const std::function<void()> &call) {
                peak = testing_support::measure_stack_use(call, r.told);
            });
            ASSERT_EQ(MATRIX_OK, o.status) << "the case does not run its paths to the end";
            ASSERT_GT(peak, size_t{0}) << "the stack use could not be measured";
            std::printf("[ stack    ] | %c | %s%s | %.1f KiB | %s |%s\n", sc.call.op, sc.call.name.c_str() + 2, r.label,
                        peak / 1024.0, kPlatform, peak > r.allowed ? " over the budget" : "");
            EXPECT_LE(peak, r.allowed) << "peak stack use " << peak << " bytes, allowed " << r.allowed;
        }
    }
}

std::string operation(const ::testing::TestParamInfo<char> &info) { return robust::operation_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Operations, SmallStack, ::testing::ValuesIn(robust::operations()), operation);
INSTANTIATE_TEST_SUITE_P(Operations, StackPeak, ::testing::ValuesIn(robust::operations()), operation);

#if defined(DORVANE_TEST_CACHE_PRESETS)
// The stack areas follow the kernels' level (the packing buffer of the eliminations' and the
// factorization's updates: 32 KiB at the SSE2, generic and AVX-512 levels, 16 KiB at AVX2) and the
// blocking follows the cache geometry, so the budget holds at every level that this CPU runs under
// every preset: the same cases on the fast test build, one test per operation and level, each
// case under each preset. At the CPU's highest level, the presets other than the machine's (the
// shipped library's, above), up to order 1024 (4 MiB, twice the largest preset's second level;
// the factorization to 2048). At the levels below it, every preset with the small table: its
// shapes reach every packed and blocked path, and up to order 1024 no level below AVX-512 went
// deeper (AMD Zen 5).
int g_level = 0;
int g_preset = 0;
int64_t g_room = 0;  // the stack room the calls take as theirs (0: not known)

int32_t DORVANE_CALL at_level_under_preset(int32_t op, const double *a, uint32_t a_rows, uint32_t a_cols,
                                           const double *b, uint32_t b_rows, uint32_t b_cols, double *result,
                                           double *result2, int32_t *swaps) {
    dorvane_paths_stack_room_preset(g_room);
    const int32_t status = dorvane_paths_matrix_under(g_level, g_preset, op, a, a_rows, a_cols, b, b_rows, b_cols,
                                                      result, result2, swaps);
    dorvane_paths_stack_room_preset(-1);
    return status;
}

// The library's levels by number (harness.h), and those this CPU runs.
constexpr const char *kLevelNames[] = {"straightforward", "generic", "sse2", "avx2", "avx512"};
constexpr int kLevelNameCount = static_cast<int>(sizeof kLevelNames / sizeof kLevelNames[0]);

std::string level_name(int level) {
    return level < kLevelNameCount ? kLevelNames[level] : "level" + std::to_string(level);
}

std::vector<int> cpu_levels() {
    std::vector<int> levels;
    for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) levels.push_back(level);
    return levels;
}

using level_case = std::tuple<char, int>;  // operation, level

class StackPeakAtLevels : public ::testing::TestWithParam<level_case> {};

TEST_P(StackPeakAtLevels, EveryCallStaysWithinTheBudgetUnderEveryPreset) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the stack use of a sanitizer build is not the library's";
#endif
    const char op = std::get<0>(GetParam());
    g_level = std::get<1>(GetParam());
    const bool highest = g_level == dorvane_paths_cpu_level();
    const std::vector<stack_case> cases = highest ? table_for(op, 1024) : cases_for(op, 300, true);
    // Each preset with the room not known; at the highest level also the machine's geometry with
    // 1 MiB and 8 MiB of room, where the calls may take half of it more.
    std::vector<std::pair<int, int64_t>> passes;
    for (int preset = highest ? 1 : 0; preset < kCachePresetCount; ++preset) passes.emplace_back(preset, 0);
    if (highest && reads_the_room(op)) {
        for (const size_t room : {kKnownRoomBytes, kFirstThreadRoomBytes}) {
            passes.emplace_back(0, static_cast<int64_t>(room));
        }
    }
    for (const auto &pass : passes) {
        g_preset = pass.first;
        g_room = pass.second;
        const size_t allowed = kBudgetBytes + static_cast<size_t>(g_room) / 2;
        for (const stack_case &sc : cases) {
            const std::string where =
                sc.call.name + " at " + level_name(g_level) + " under " + kCachePresetNames[g_preset] +
                (g_room != 0 ? " with " + std::to_string(g_room >> 20) + " MiB of room" : std::string());
            SCOPED_TRACE(where);
            size_t peak = 0;
            const robust::outcome o = call_through(
                sc, [&](const std::function<void()> &call) { peak = testing_support::measure_stack_use(call); },
                at_level_under_preset);
            ASSERT_EQ(MATRIX_OK, o.status) << "the case does not run its paths to the end";
            ASSERT_GT(peak, size_t{0}) << "the stack use could not be measured";
            std::printf("[ stack    ] | %c | %s | %.1f KiB | %s |%s\n", sc.call.op, where.c_str() + 2, peak / 1024.0,
                        kPlatform, peak > allowed ? " over the budget" : "");
            EXPECT_LE(peak, allowed) << "peak stack use " << peak << " bytes, allowed " << allowed;
        }
    }
    g_room = 0;
}

std::string operation_and_level(const ::testing::TestParamInfo<level_case> &info) {
    return robust::operation_name(std::get<0>(info.param)) + "_" + level_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Operations, StackPeakAtLevels,
                         ::testing::Combine(::testing::ValuesIn(robust::operations()),
                                            ::testing::ValuesIn(cpu_levels())),
                         operation_and_level);
#endif

}  // namespace
