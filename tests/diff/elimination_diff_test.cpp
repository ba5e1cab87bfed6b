// SPDX-License-Identifier: MIT
// The blocked elimination ('t', and 'd' through it) and the back substitution of the inverse
// ('i') against the step-by-step reference build, bit for bit, on the shipped library and on
// every kernel level: orders around the panel and row-tile edges, zero pivots (skipped steps)
// inside panels and on their edges, NaN pivots, rows whose factors are +0.0 or -0.0, pivots
// tied in magnitude, companions of 0, 1, some and n columns, and every aliasing the operations
// allow; and under the cache presets, whose geometries decide which strips are staged. Output buffers start as canaries and run past their shapes, so stray writes show.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "float_modes.h"
#include "matrix_testing.h"
#include "runners.h"

namespace {

using testing_support::canaries;
using testing_support::from_bits;
using testing_support::vec;

constexpr size_t kSpare = 3;

// Orders on both sides of the strip (8 steps) and panel (64 steps) edges, of the row tiles below
// a panel (96 rows), and of the inverse's staged strips (128 columns, from order 160 on).
constexpr uint32_t kOrders[] = {0, 1, 2, 3, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 97, 129, 161, 200};

// How an operand is built.
enum class kind {
    plain,          // uniform values
    specials,       // infinities, NaNs, signed zeros, subnormals mixed in
    sparse,         // mostly +0.0 and -0.0: many factors of +-0.0, skipped steps
    zero_columns,   // whole zero columns at panel edges and inside panels: zero pivots
    nan_pivot,      // a NaN column inside the second panel: NaN pivot and factors
    ties,           // small integers: pivots tied in magnitude, exact cancellations
    duplicate_rows  // rank deficient: exact and rounding-size zero pivots
};

const char *name(kind k) {
    switch (k) {
    case kind::plain: return "plain";
    case kind::specials: return "specials";
    case kind::sparse: return "sparse";
    case kind::zero_columns: return "zero columns";
    case kind::nan_pivot: return "NaN pivot";
    case kind::ties: return "ties";
    case kind::duplicate_rows: return "duplicate rows";
    }
    return "?";
}

constexpr kind kKinds[] = {kind::plain,       kind::specials, kind::sparse,        kind::zero_columns,
                           kind::nan_pivot, kind::ties,     kind::duplicate_rows};

class generator {
public:
    explicit generator(uint64_t seed) : rng_(seed) {}

    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    double uniform() { return std::uniform_real_distribution<double>(-2.0, 2.0)(rng_); }

    double special() {
        switch (pick(7)) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return testing_support::inf();
        case 3: return -testing_support::inf();
        case 4: return testing_support::nan_with_payload(1 + pick(1u << 20));
        case 5: return from_bits(1 + (rng_() & 0x000fffffffffffffULL));  // subnormal
        default: return pick(2) ? 1e300 : -1e-300;
        }
    }

    // rows x cols of the given kind.
    vec matrix(kind k, uint32_t rows, uint32_t cols) {
        vec m(static_cast<size_t>(rows) * cols);
        for (double &x : m) {
            switch (k) {
            case kind::specials: x = pick(100) < 3 ? special() : uniform(); break;
            case kind::sparse: x = pick(10) < 7 ? (pick(2) ? 0.0 : -0.0) : uniform(); break;
            case kind::ties: x = static_cast<double>(static_cast<int>(pick(7)) - 3); break;
            default: x = uniform(); break;
            }
        }
        if (k == kind::zero_columns) {
            for (uint32_t c : {0u, 5u, 15u, 16u, 31u, 32u, 40u, 41u, 63u, 64u, 130u}) {
                for (uint32_t r = 0; c < cols && r < rows; ++r) {
                    m[static_cast<size_t>(r) * cols + c] = pick(2) ? 0.0 : -0.0;
                }
            }
        }
        if (k == kind::nan_pivot && cols > 0) {
            const uint32_t c = cols > 40 ? 40 : cols - 1;
            for (uint32_t r = 0; r < rows; ++r) {
                m[static_cast<size_t>(r) * cols + c] = testing_support::qnan();
            }
        }
        if (k == kind::duplicate_rows) {
            for (uint32_t r = 1; r < rows; r += 3) {
                std::copy_n(m.data() + static_cast<size_t>(r - 1) * cols, cols, m.data() + static_cast<size_t>(r) * cols);
            }
        }
        return m;
    }

private:
    std::mt19937_64 rng_;
};

// The buffers of one call; `result` and `result2` may be the operands themselves.
enum class placement { distinct, in_place, operand_in_b };

struct outcome {
    int32_t status;
    int32_t swaps;
    vec a, b, result, result2;
};

vec with_spare(const vec &m) {
    vec out = canaries(m.size() + kSpare);
    std::copy(m.begin(), m.end(), out.begin());
    return out;
}

// One call of 't', 'd' or 'i' on operand a (n x n) and, for 't', the companion b (n x m; null
// when m_cols < 0).
outcome execute(runner run, int level, char op, const vec &a, uint32_t n, const vec *b, uint32_t m,
                placement where) {
    outcome o;
    o.a = with_spare(a);
    // With the operand in b ('d' and 'i'), b holds the operand itself.
    o.b = b != nullptr ? with_spare(*b) : where == placement::operand_in_b ? with_spare(a) : canaries(kSpare);
    const size_t result_size = op == 'd' ? 1 : static_cast<size_t>(n) * n;
    o.result = canaries(result_size + kSpare);
    o.result2 = canaries(static_cast<size_t>(n) * m + kSpare);
    o.swaps = testing_support::kSwapsCanary;
    if (op == 't') {
        double *r = where == placement::in_place ? o.a.data() : o.result.data();
        double *r2 = where == placement::in_place ? o.b.data() : o.result2.data();
        o.status = run(level, op, o.a.data(), n, n, b != nullptr ? o.b.data() : nullptr, b != nullptr ? n : 0,
                       b != nullptr ? m : 0, r, b != nullptr ? r2 : nullptr, &o.swaps);
    } else if (where == placement::operand_in_b) {
        o.status = run(level, op, nullptr, 0, 0, o.b.data(), n, n, o.result.data(), nullptr, &o.swaps);
    } else {
        double *r = where == placement::in_place ? o.a.data() : o.result.data();
        o.status = run(level, op, o.a.data(), n, n, nullptr, 0, 0, r, nullptr, &o.swaps);
    }
    return o;
}

void expect_same(const outcome &expected, const outcome &actual, const std::string &where) {
    ASSERT_EQ(expected.status, actual.status) << where;
    ASSERT_EQ(expected.swaps, actual.swaps) << where;
    ASSERT_TRUE(testing_support::same_values(expected.a, actual.a)) << where << ", buffer a";
    ASSERT_TRUE(testing_support::same_values(expected.b, actual.b)) << where << ", buffer b";
    ASSERT_TRUE(testing_support::same_values(expected.result, actual.result)) << where << ", result";
    ASSERT_TRUE(testing_support::same_values(expected.result2, actual.result2)) << where << ", result2";
}

// Runs the call on the reference and on every implementation under test: the shipped library,
// every kernel level, and the highest level under one cache preset in turn, or under every preset
// (`every_preset`). Returns the reference's status.
// The fast build runs under each stack room preset of `rooms` in turn (-1: the room the system
// reports).
int32_t check(char op, const vec &a, uint32_t n, const vec *b, uint32_t m, placement where,
              const std::string &label, bool every_preset = false, std::initializer_list<int64_t> rooms = {-1}) {
    const outcome expected = execute(run_reference, 0, op, a, n, b, m, where);
    const std::string text = std::string("'") + op + "' n " + std::to_string(n) + " " + label;
    expect_same(expected, execute(run_shipped, 0, op, a, n, b, m, where), text + " on the shipped library");
    for (const int64_t room : rooms) {
        dorvane_paths_stack_room_preset(room);
        const std::string in_room = room < 0 ? text : text + ", room " + std::to_string(room >> 10) + " KiB";
        for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) {
            expect_same(expected, execute(run_level, level, op, a, n, b, m, where),
                        in_room + " on kernel level " + std::to_string(level));
        }
        for (int preset = every_preset ? 1 : next_preset(); preset < kCachePresetCount; ++preset) {
            expect_same(expected, execute(run_preset, preset, op, a, n, b, m, where),
                        in_room + " under cache preset " + kCachePresetNames[preset]);
            if (!every_preset) {
                break;
            }
        }
    }
    dorvane_paths_stack_room_preset(-1);
    return expected.status;
}

TEST(EliminationDifferential, TriangularizationWithCompanionsOfEveryWidth) {
    generator gen(11);
    for (uint32_t n : kOrders) {
        if (left_out_when_small(static_cast<double>(n) * n * n)) {
            continue;
        }
        for (kind k : kKinds) {
            const vec a = gen.matrix(k, n, n);
            const std::string label = name(k);
            check('t', a, n, nullptr, 0, placement::distinct, label + ", no companion");
            check('t', a, n, nullptr, 0, placement::in_place, label + ", no companion, result = a");
            for (uint32_t m : {0u, 1u, 7u, n}) {
                const vec b = gen.matrix(k == kind::nan_pivot ? kind::plain : k, n, m);
                const std::string with = label + ", companion of " + std::to_string(m) + " columns";
                check('t', a, n, &b, m, placement::distinct, with);
                check('t', a, n, &b, m, placement::in_place, with + ", result = a, result2 = b");
            }
        }
    }
}

TEST(EliminationDifferential, TriangularizationOfLargerOrdersWithIdentityCompanion) {
    if (small_run()) {
        GTEST_SKIP() << "DORVANE_DIFF_SMALL: orders 255 and 300";
    }
    generator gen(12);
    for (uint32_t n : {255u, 300u}) {
        for (kind k : {kind::plain, kind::zero_columns, kind::sparse}) {
            const vec a = gen.matrix(k, n, n);
            const vec b = testing_support::identity(n);
            check('t', a, n, &b, n, placement::in_place, std::string(name(k)) + ", identity companion in place");
        }
    }
}

// Orders whose rows fall into few cache sets (n with a large power of two among its factors):
// the steps of a strip work on a copy of its columns, 8 wide while up to 768 rows lie below and
// narrower beyond, the exchanges and the pivot searches after zero pivots made on the copy too.
// Where the copies begin depends on the first- and second-level caches, so every order runs under
// every cache preset: order 128 is staged at the top under the smallest geometry (more than 32
// rows below) and under those with a 32 KiB, 8-way first level (more than 96), not under the
// 48 KiB, 12-way one; 256 and 512 under all (from 72 and 36 rows below under the 2 MiB, 16-way
// geometry, where its second level alone would stage from 128 and 64); at order 1088 every strip
// up to 1536 rows is staged while more than 64 rows lie below under the smallest geometry, 192
// under the 32 KiB, 8-way ones, 288 under the 2 MiB, 16-way one.
TEST(EliminationDifferential, StripsWorkedOnACopyOfTheirColumns) {
    if (small_run()) {
        GTEST_SKIP() << "DORVANE_DIFF_SMALL: orders 128 to 1088";
    }
    generator gen(17);
    for (uint32_t n : {128u, 256u, 512u}) {
        for (kind k : kKinds) {
            const vec a = gen.matrix(k, n, n);
            const vec b = gen.matrix(k == kind::nan_pivot ? kind::plain : k, n, 7);
            const std::string label = name(k);
            check('t', a, n, nullptr, 0, placement::distinct, label + ", no companion", true);
            check('t', a, n, &b, 7, placement::in_place, label + ", companion of 7 columns, in place", true);
        }
        check('d', gen.matrix(kind::zero_columns, n, n), n, nullptr, 0, placement::distinct, "zero columns", true);
        check('i', gen.matrix(kind::plain, n, n), n, nullptr, 0, placement::distinct, "plain", true);
    }
    check('t', gen.matrix(kind::zero_columns, 1088, 1088), 1088, nullptr, 0, placement::distinct,
          "zero columns, strips 5 to 8 wide at the top", true);
}

// Where the thread's stack has room (a Windows thread, a Linux process's first thread), every
// elimination ("t", "v", "i", and "d", which otherwise keeps its factors in place) takes panels of
// 256 steps from order 1024 on, its factors in tiles of 192 rows: at 1024 the rows below each panel fill whole tiles, at 1100 a part tile
// ends them and a last short panel follows. Where half the room holds 3 MiB more (this thread: a
// Linux process's first thread, whose stack may grow to 8 MiB, or the Windows test program's,
// which reserves 16 MiB) the pivot rows of each panel are packed once for the rows below it,
// where the panel has no step without a pivot (plain, sparse and ties: packed; zero columns: not).
// The fast build runs with the room not known, with 1 MiB of it and with the room this thread
// really has (as the shipped library does).
TEST(EliminationDifferential, DeepPanelsWhereTheStackHasRoom) {
    if (small_run()) {
        GTEST_SKIP() << "DORVANE_DIFF_SMALL: orders 1024 and 1100";
    }
    generator gen(19);
    // Not known, 1 MiB, and the room the system reports.
    const std::initializer_list<int64_t> rooms = {0, int64_t{1} << 20, -1};
    for (kind k : {kind::plain, kind::sparse, kind::zero_columns, kind::nan_pivot}) {
        const vec a = gen.matrix(k, 1100, 1100);
        check('t', a, 1100, nullptr, 0, placement::distinct, name(k), false, rooms);
    }
    const vec a = gen.matrix(kind::ties, 1024, 1024);
    const vec b = gen.matrix(kind::plain, 1024, 7);
    check('t', a, 1024, &b, 7, placement::in_place, "ties, companion of 7 columns, in place", false, rooms);
    check('i', gen.matrix(kind::plain, 1024, 1024), 1024, nullptr, 0, placement::distinct, "plain", false, rooms);
    for (kind k : {kind::plain, kind::zero_columns}) {
        check('d', gen.matrix(k, 1100, 1100), 1100, nullptr, 0, placement::distinct, name(k), false, rooms);
    }
    // Beyond 1792 the area holds the first 1536 columns right of the first panel; the others take
    // the panel's pivot rows as the updates pack them.
    check('t', gen.matrix(kind::plain, 1856, 1856), 1856, nullptr, 0, placement::distinct, "plain", false, {-1});
}

// A companion without -0.0 and NaN (an identity above all, as the inverse's) takes a panel's
// combinations only in the columns where the panel's pivot rows hold anything but +0.0, and only
// while every factor is finite: the terms left out, f * (+0.0), would not change a bit. Here the
// rows below the first panel give factors of -0.0 (zero rows), +-inf (infinite entries) and NaN,
// alone or together in one tile of rows; the companion is the identity, the identity with finite
// entries added, the identity with one -0.0 or one NaN (no skipping), and the whole is run again
// under every other floating-point state: rounding down, +0.0 + -0.0 is -0.0 and nothing may be
// skipped.
TEST(EliminationDifferential, CompanionTermsLeftOutOnlyWhereTheyKeepEveryBit) {
    generator gen(16);
    const double inf = testing_support::inf();
    struct factors_case {
        const char *label;
        double below;  // the value of the rows below the first panel in its columns
        uint32_t rows;  // how many of those rows take it (the others stay finite)
    };
    const factors_case cases[] = {
        {"factors of -0.0 (zero rows)", 0.0, 1000},
        {"factors of -inf in some rows", inf, 3},
        {"factors of +inf in some rows", -inf, 3},
        {"NaN factors in some rows", testing_support::qnan(), 2},
        {"all finite", 0.5, 0},
    };
    for (uint32_t n : {100u, 170u}) {
        if (left_out_when_small(static_cast<double>(n) * n * n)) {
            continue;
        }
        for (const factors_case &c : cases) {
            // The first panel's pivots dominate their columns, so the rows below keep their values
            // there until their factors are taken; below its diagonal the panel holds -0.0, so the
            // pivot rows' factors are +0.0 and their companion rows keep +0.0 even rounding down.
            // Row 64, the next pivot, takes no combination after the first panel's.
            vec a = gen.matrix(kind::plain, n, n);
            for (uint32_t r = 0; r < n; ++r) {
                for (uint32_t col = 0; col < 64 && col < n; ++col) {
                    double &x = a[static_cast<size_t>(r) * n + col];
                    if (r < 64) {
                        x = r == col ? 1e6 + r : (col > r ? gen.uniform() : -0.0);
                    } else if (r - 64 < c.rows || c.rows == 1000) {
                        x = col == (r * 7) % 64 ? c.below : (c.rows == 1000 ? 0.0 : gen.uniform());
                    }
                }
            }
            a[64 * static_cast<size_t>(n) + 64] = 1e6;
            struct companion_case {
                const char *label;
                vec b;
            };
            vec finite_added = testing_support::identity(n);
            for (uint32_t r = 0; r < n; ++r) {
                finite_added[static_cast<size_t>(r) * n + gen.pick(n)] = gen.uniform();
            }
            vec negative_zero = testing_support::identity(n);
            negative_zero[64 * static_cast<size_t>(n) + 90] = -0.0;  // in a column no early pivot row holds
            vec with_nan = testing_support::identity(n);
            with_nan[static_cast<size_t>(n / 2) * n + 3] = testing_support::qnan();
            const companion_case companions[] = {{"identity", testing_support::identity(n)},
                                                 {"identity with finite entries", finite_added},
                                                 {"identity with one -0.0", negative_zero},
                                                 {"identity with one NaN", with_nan}};
            for (const companion_case &b : companions) {
                const std::string label = std::string(c.label) + ", companion " + b.label;
                check('t', a, n, &b.b, n, placement::distinct, label);
            }
            // A wide companion whose rows each hold one 1, 50 columns after the row before's: the
            // first panel's pivot rows reach more columns, further apart, than the spans kept, so
            // the last span runs to the end.
            const uint32_t wide = 3200;
            vec spread(static_cast<size_t>(n) * wide, 0.0);
            for (uint32_t r = 0; r < n; ++r) {
                spread[static_cast<size_t>(r) * wide + (r * 50) % wide] = 1.0;
            }
            check('t', a, n, &spread, wide, placement::distinct, std::string(c.label) + ", wide spread companion");
            check('i', a, n, nullptr, 0, placement::distinct, c.label);
            // Under every other floating-point state (the differential table says SKIPPED for
            // those this CPU does not honour), at the first order: two panels show the shortcut.
            for (const testing_support::float_mode &mode : testing_support::float_modes()) {
                if (n != 100 || !testing_support::mode_exists(mode) || !testing_support::honoured(mode)) {
                    continue;
                }
                const std::string label = std::string(c.label) + ", " + mode.name;
                {
                    const testing_support::in_mode in(mode);
                    check('t', a, n, &companions[0].b, n, placement::distinct, label);
                }
                {
                    const testing_support::in_mode in(mode);
                    check('i', a, n, nullptr, 0, placement::distinct, label);
                }
            }
        }
    }
}

TEST(EliminationDifferential, DeterminantThroughTheBlockedElimination) {
    generator gen(13);
    for (uint32_t n : kOrders) {
        if (left_out_when_small(static_cast<double>(n) * n * n)) {
            continue;
        }
        if (n == 0) {
            continue;  // not an operand of 'd'
        }
        for (kind k : kKinds) {
            const vec a = gen.matrix(k, n, n);
            check('d', a, n, nullptr, 0, placement::distinct, name(k));
            check('d', a, n, nullptr, 0, placement::operand_in_b, std::string(name(k)) + ", operand in b");
        }
    }
}

// The determinant keeps each factor below the diagonal where its step made it, in panels of 256
// steps (blocks of 64): orders around one and two panels and a rest that is eliminated at once
// (257: a panel and one step; 321: a panel and a blocked rest of 65; 512: two panels, the strips
// staged under every cache preset; 777: three and a rest of 9). The operands keep the determinant
// finite and non-zero, so that every diagonal entry counts in the compared product: entries
// scaled by about 1 / n; one dominant entry per row in the next column over (the last row's in
// column 0), so that every step exchanges its row with the last; and, singular, zero columns at
// and around the blocks' and panels' edges (zero pivots mid-panel, the exchanges after them
// compared) and duplicated rows.
TEST(EliminationDifferential, DeterminantInDeepPanels) {
    if (small_run()) {
        GTEST_SKIP() << "DORVANE_DIFF_SMALL: orders 257 to 777";
    }
    generator gen(18);
    for (uint32_t n : {257u, 321u, 512u, 777u}) {
        const double scale = std::ldexp(1.0, -static_cast<int>(std::ceil(std::log2(n) / 2)));
        vec scaled = gen.matrix(kind::plain, n, n);
        for (double &x : scaled) {
            x *= scale;
        }
        vec exchanging = scaled;
        for (uint32_t r = 0; r < n; ++r) {
            exchanging[static_cast<size_t>(r) * n + (r + 1) % n] = 1.5 + 0.25 * gen.uniform();
        }
        vec zero_columns = scaled;
        for (uint32_t c : {63u, 64u, 127u, 128u, 129u, 200u, 255u, 256u, 300u, 320u, 511u, 640u}) {
            for (uint32_t r = 0; c < n && r < n; ++r) {
                zero_columns[static_cast<size_t>(r) * n + c] = gen.pick(2) ? 0.0 : -0.0;
            }
        }
        const vec duplicate_rows = gen.matrix(kind::duplicate_rows, n, n);
        const struct {
            const char *label;
            const vec &a;
            bool regular;
        } cases[] = {{"scaled", scaled, true},
                     {"an exchange at every step", exchanging, true},
                     {"zero columns", zero_columns, false},
                     {"duplicate rows", duplicate_rows, false}};
        for (const auto &c : cases) {
            if (c.regular) {
                const double det = execute(run_reference, 0, 'd', c.a, n, nullptr, 0, placement::distinct).result[0];
                ASSERT_TRUE(std::isfinite(det) && det != 0.0) << "n " << n << " " << c.label << ": " << det;
            }
            check('d', c.a, n, nullptr, 0, placement::distinct, c.label, n == 512);
        }
        // Under every other floating-point state, at one order with a blocked rest.
        for (const testing_support::float_mode &mode : testing_support::float_modes()) {
            if (n != 321 || !testing_support::mode_exists(mode) || !testing_support::honoured(mode)) {
                continue;
            }
            const testing_support::in_mode in(mode);
            check('d', exchanging, n, nullptr, 0, placement::distinct, std::string("an exchange at every step, ") + mode.name);
            check('d', zero_columns, n, nullptr, 0, placement::distinct, std::string("zero columns, ") + mode.name);
        }
    }
}

TEST(EliminationDifferential, InverseSolvesEveryColumnAtOnce) {
    generator gen(14);
    int zero_divisors = 0;
    for (uint32_t n : kOrders) {
        if (left_out_when_small(static_cast<double>(n) * n * n)) {
            continue;
        }
        for (kind k : kKinds) {
            const vec a = gen.matrix(k, n, n);
            const std::string label = name(k);
            if (check('i', a, n, nullptr, 0, placement::distinct, label) == MATRIX_ZERO_DIVISOR) {
                ++zero_divisors;
            }
            check('i', a, n, nullptr, 0, placement::in_place, label + ", result = operand");
            check('i', a, n, nullptr, 0, placement::operand_in_b, label + ", operand in b");
        }
    }
    // The zero-divisor state (column 0 partly solved) was compared, not only the solved inverse.
    EXPECT_GT(zero_divisors, 0);
}

TEST(EliminationDifferential, InverseStopsAtTheLastZeroDivisor) {
    // A zero divisor at one chosen row: the rows below it are solved in column 0 only.
    generator gen(15);
    for (uint32_t n : {2u, 33u, 70u, 150u}) {
        if (left_out_when_small(static_cast<double>(n) * n * n)) {
            continue;
        }
        for (uint32_t zero_row : {0u, 1u, n / 2, n - 2, n - 1}) {
            // Upper triangular with a zero at (zero_row, zero_row): the elimination keeps it.
            vec a = gen.matrix(kind::plain, n, n);
            for (uint32_t r = 0; r < n; ++r) {
                for (uint32_t c = 0; c < r; ++c) {
                    a[static_cast<size_t>(r) * n + c] = 0.0;
                }
                a[static_cast<size_t>(r) * n + r] = r == zero_row ? -0.0 : 4.0 + gen.uniform();
            }
            EXPECT_EQ(MATRIX_ZERO_DIVISOR,
                      check('i', a, n, nullptr, 0, placement::distinct, "zero divisor at row " + std::to_string(zero_row)));
        }
    }
}

}  // namespace
