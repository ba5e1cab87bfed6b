// SPDX-License-Identifier: MIT
// Kernels on strided views, called directly on every level of the test build. The product's
// update: multiply_add continues the running sums held in c, so a sum split into consecutive
// blocks of k must give the bits of the straightforward loops over the whole range; multiply_into
// starts them from +0.0 whatever c holds. The factorization's
// forward step: divide_rows must give the straightforward loops' bits row by row, however it groups the
// rows. The back substitution: solve_upper must give the bits of the column-by-column loops
// whether u's rows are packed or not and whatever part of x it stages, with strips as wide as the
// cache geometry allows. Nothing outside the views may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cache_presets.h"
#include "float_modes.h"
#include "matrix_testing.h"

// The kernel tables of the build that tests every level (level_tables, indexed by level as
// dorvane_paths_cpu_level() counts them): this file is compiled with that build's header of which
// build it is, so `dorvane::` below reaches that build's inline namespace.
#include "kernels/levels.h"
#include "kernels/machine.h"

namespace {

using testing_support::vec;

double value(std::mt19937_64 &rng) {
    switch (rng() % 24) {
    case 0: return -0.0;
    case 1: return testing_support::inf();
    case 2: return testing_support::nan_with_payload(rng() % 999 + 1);
    case 3: return testing_support::min_subnormal() * static_cast<double>(rng() % 7);
    case 4: case 5: return std::ldexp(static_cast<double>(static_cast<int>(rng() % 31) - 15), static_cast<int>(rng() % 100) - 50);
    default: return std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    }
}

// A product's operands as views inside larger matrices: strides beyond the widths (b's, where
// given, `b_stride`), margins around every view. c's view starts one element into c0; c0[0], the
// gaps between rows and the tail are margins. Every entry, margins included, is drawn from value().
struct strided_product {
    size_t m, n, p;
    size_t lda, ldb, ldc;
    vec a, b, c0;

    strided_product(size_t rows, size_t depth, size_t cols, std::mt19937_64 &rng, size_t b_stride = 0)
        : m(rows), n(depth), p(cols), lda(depth + 3), ldb(b_stride != 0 ? b_stride : cols + 5), ldc(cols + 2),
          a(rows * lda + 4),
          b(depth * ldb + 4), c0((rows + 1) * ldc + 4) {
        for (double &x : a) x = value(rng);
        for (double &x : b) x = value(rng);
        for (double &x : c0) x = value(rng);
    }

    // The kernel `kernel` of a level's table (or the straightforward loops) on rows k0 .. k1 - 1 of
    // b (columns of a), into the view of c.
    template <class kernel_fn>
    void run(kernel_fn kernel, vec &c, size_t k0, size_t k1) const {
        kernel(m, k1 - k0, p, a.data() + k0, lda, b.data() + k0 * ldb, ldb, c.data() + 1, ldc,
               dorvane::kernels::current_caches);
    }
};

// From a single element to products that pack b in several blocks of k, as deep as an update's
// and as a product's (20 x 600 x 70).
struct product_shape {
    size_t m, n, p;
};
const product_shape kProductShapes[] = {{1, 1, 1},     {3, 5, 7},    {7, 33, 9},    {6, 64, 32},
                                        {13, 300, 41}, {70, 90, 66}, {9, 700, 100}, {20, 600, 70}};

TEST(MultiplyAdd, ContinuesTheSumsInBlocksOfKOnStridedViewsAtEveryLevel) {
    std::mt19937_64 rng(11);
    for (const product_shape &s : kProductShapes) {
        const strided_product x(s.m, s.n, s.p, rng);
        vec expected = x.c0;
        x.run(dorvane::levels::straightforward_level.multiply_add, expected, 0, s.n);
        for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) {
            // The update and the deep update (blocks of b as deep as a product's), each over all
            // of k at once and continued over three consecutive blocks.
            const dorvane::levels::table &t = *dorvane::levels::level_tables[level];
            for (const auto update : {t.multiply_add, t.multiply_add_deep}) {
                const char *name = update == t.multiply_add ? "multiply_add" : "multiply_add_deep";
                vec whole = x.c0;
                x.run(update, whole, 0, s.n);
                EXPECT_TRUE(testing_support::same_values(expected, whole)) << name << ", level " << level << ", n " << s.n;
                vec blocks = x.c0;
                const size_t cuts[] = {0, s.n / 3, s.n - s.n / 4, s.n};
                for (int q = 0; q < 3; ++q) {
                    x.run(update, blocks, cuts[q], cuts[q + 1]);
                }
                EXPECT_TRUE(testing_support::same_values(expected, blocks))
                    << name << ", level " << level << " in blocks, n " << s.n;
            }
        }
    }
}

// A b that its caller packed in the level's own blocks (row stride shape.width, at most that many
// columns, at most shape.product_depth rows: the eliminations' pivot rows) is read where it lies,
// the entries past p in each row never reaching c; one row deeper, the update packs it again.
// Either way the bits are the straightforward loops' on the same values.
TEST(MultiplyAdd, ReadsABlockPackedByItsCallerWhereItLiesAtEveryLevel) {
    std::mt19937_64 rng(12);
    for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) {
        const dorvane::levels::table &t = *dorvane::levels::level_tables[level];
        const size_t width = t.form.width;
        const size_t deepest = t.form.product_depth;
        const product_shape shapes[] = {{192, deepest, width},     {13, deepest, width}, {190, deepest / 2 + 3, width},
                                        {60, deepest, width / 2 + 1}, {7, 64, 1},          {96, deepest + 1, width}};
        for (const product_shape &s : shapes) {
            const strided_product x(s.m, s.n, s.p > width ? width : s.p, rng, width);
            vec expected = x.c0;
            x.run(dorvane::levels::straightforward_level.multiply_add, expected, 0, s.n);
            for (const auto update : {t.multiply_add, t.multiply_add_deep}) {
                vec whole = x.c0;
                x.run(update, whole, 0, s.n);
                EXPECT_TRUE(testing_support::same_values(expected, whole))
                    << (update == t.multiply_add ? "multiply_add" : "multiply_add_deep") << ", level " << level
                    << ", " << s.m << " x " << s.n << " x " << x.p;
            }
        }
    }
}

// multiply_into starts every sum from +0.0 and only writes c: c's entries (NaNs, infinities,
// -0.0 among them) must not reach the result, which is the update of a c of +0.0, whole or
// continued by multiply_add; over no k (n = 0) the view is +0.0; nothing outside the view changes.
TEST(MultiplyInto, StartsTheSumsFromZeroOnStridedViewsAtEveryLevel) {
    std::mt19937_64 rng(13);
    for (const product_shape &s : kProductShapes) {
        for (const size_t n : {s.n, size_t{0}}) {
            const strided_product x(s.m, n, s.p, rng);
            // The reference: the view set to +0.0, then the straightforward update over all of k.
            vec expected = x.c0;
            for (size_t i = 0; i < s.m; ++i) {
                std::fill_n(expected.begin() + 1 + i * x.ldc, s.p, 0.0);
            }
            x.run(dorvane::levels::straightforward_level.multiply_add, expected, 0, n);
            for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) {
                const dorvane::levels::table &t = *dorvane::levels::level_tables[level];
                for (const auto into : {t.multiply_into, t.multiply_into_deep}) {
                    const char *name = into == t.multiply_into ? "multiply_into" : "multiply_into_deep";
                    vec whole = x.c0;
                    x.run(into, whole, 0, n);
                    EXPECT_TRUE(testing_support::same_values(expected, whole))
                        << name << ", level " << level << ", n " << n;
                    // The first third of k from +0.0, the rest continued by the update.
                    vec continued = x.c0;
                    x.run(into, continued, 0, n / 3);
                    x.run(t.multiply_add, continued, n / 3, n);
                    EXPECT_TRUE(testing_support::same_values(expected, continued))
                        << name << ", level " << level << " continued, n " << n;
                }
            }
        }
    }
}

TEST(DivideRows, GivesTheStraightforwardBitsOnStridedViewsAtEveryLevel) {
    std::mt19937_64 rng(12);
    struct shape {
        size_t rows, count;
    };
    // Fewer rows than a group, a group and a part, chunks shorter than a vector, a vector and a
    // part, several vectors.
    const shape shapes[] = {{1, 1}, {3, 7}, {8, 9}, {13, 32}, {17, 31}, {64, 32}, {5, 40}};
    for (const shape &s : shapes) {
        const size_t lda = s.count + 3, ldu = s.count + 5, ldx = s.count + 2;
        vec a(s.rows * lda + 4), u(s.count * ldu + 4), x0((s.rows + 1) * ldx + 4);
        for (double &v : a) v = value(rng);
        for (double &v : u) v = value(rng);
        for (double &v : x0) v = value(rng);
        vec expected = x0;
        dorvane::levels::straightforward_level.divide_rows(s.rows, s.count, a.data(), lda, u.data(), ldu,
                                                     expected.data() + 1, ldx);
        for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) {
            vec x = x0;
            dorvane::levels::level_tables[level]->divide_rows(s.rows, s.count, a.data(), lda, u.data(), ldu, x.data() + 1, ldx);
            EXPECT_TRUE(testing_support::same_values(expected, x))
                << "level " << level << ", " << s.rows << " rows of " << s.count;
        }
    }
}

int preset_named(const std::string &name) {
    for (int p = 0; p < kCachePresetCount; ++p) {
        if (name == kCachePresetNames[p]) {
            return p;
        }
    }
    return -1;
}

// The back substitution as defined, column by column, over the full triangle u (row stride n).
void solve_by_columns(size_t n, size_t p, const vec &u, vec &x, size_t offset, size_t ldx) {
    for (size_t c = 0; c < p; ++c) {
        for (size_t i = n; i-- > 0;) {
            double sum = 0.0;
            for (size_t j = i + 1; j < n; ++j) {
                sum = u[i * n + j] * x[offset + j * ldx + c] + sum;
            }
            x[offset + i * ldx + c] = (x[offset + i * ldx + c] - sum) / u[i * n + i];
        }
    }
}

TEST(SolveUpper, GivesTheColumnLoopsBitsPackedOrNotAndStagedOrNotAtEveryLevel) {
    std::mt19937_64 rng(13);
    struct shape {
        size_t n, p;
        const char *preset;
    };
    // Widths across whole strips of each width (64, 48 and 32 columns at AVX-512), the narrower
    // strips after them and single columns. Under the smallest geometry (a 256 KiB second-level
    // cache) AVX-512 strips are 64 columns wide up to order 384, 48 up to 512, 32 beyond.
    const shape shapes[] = {{1, 1, "machine"},     {5, 3, "machine"},      {9, 121, "machine"},
                            {70, 150, "machine"},  {200, 75, "smallest"}, {450, 57, "smallest"},
                            {600, 41, "smallest"}, {600, 41, "xeon"}};
    for (const shape &s : shapes) {
        const int preset = preset_named(s.preset);
        ASSERT_GE(preset, 0) << s.preset;
        const size_t n = s.n, p = s.p, ldx = p + 3;
        // Off the diagonal small enough that the solutions stay finite; a -0.0 among them.
        vec u(n * n);
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                const double r = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
                u[i * n + j] = i == j ? 1.0 + r * r : (j > i ? r / static_cast<double>(n) : value(rng));
            }
        }
        u[n * n - 1] = -0.75;
        // The packed rows, each from its diagonal, end to end.
        vec packed;
        for (size_t i = 0; i < n; ++i) {
            packed.insert(packed.end(), u.begin() + static_cast<ptrdiff_t>(i * n + i), u.begin() + static_cast<ptrdiff_t>(i * n + n));
        }
        // x's view starts one element into x0; the gaps between rows and the tail are margins.
        vec x0(n * ldx + 4);
        for (double &v : x0) v = std::uniform_real_distribution<double>(-4.0, 4.0)(rng);
        x0[1] = -0.0;
        vec expected = x0;
        solve_by_columns(n, p, u, expected, 1, ldx);
        const int saved = dorvane_paths_cache_preset(preset);
        for (int level = 0; level <= dorvane_paths_cpu_level(); ++level) {
            for (bool is_packed : {false, true}) {
                for (size_t split : {n, n / 2, size_t{0}}) {
                    const std::string where = std::string(s.preset) + ", level " + std::to_string(level) + ", order " +
                                              std::to_string(n) + ", " + std::to_string(p) + " columns, " +
                                              (is_packed ? "packed" : "full") + ", staged from row " + std::to_string(split);
                    vec x = x0;
                    // The staging room and a margin after it.
                    vec y = testing_support::canaries((n - split) * dorvane::levels::kSolveStripColumns + 8);
                    dorvane::levels::level_tables[level]->solve_upper(n, p, is_packed ? packed.data() : u.data(), n,
                                                                      is_packed, x.data() + 1, ldx, split,
                                                                      split < n ? y.data() : nullptr,
                                                                      dorvane::kernels::current_caches);
                    EXPECT_TRUE(testing_support::same_values(expected, x)) << where;
                    const vec margin(y.end() - 8, y.end());
                    EXPECT_TRUE(testing_support::same_values(testing_support::canaries(8), margin)) << where;
                }
            }
        }
        dorvane_paths_cache_preset(saved);
    }
}

// The fast paths that hold only under IEEE's default arithmetic ask the control register whether
// the caller's state is that one: yes under the default (on x86 and ARM64, so that the fast paths
// run there), no under every other state of the table that this CPU honours.
TEST(DefaultArithmetic, YesUnderTheDefaultStateAndNoUnderAnyOther) {
#if defined(DORVANE_X86) || defined(DORVANE_ARM64)
    EXPECT_TRUE(dorvane::kernels::default_arithmetic());
#else
    EXPECT_FALSE(dorvane::kernels::default_arithmetic()) << "the state is not asked here";
#endif
    for (const testing_support::float_mode &mode : testing_support::float_modes()) {
        if (!testing_support::mode_exists(mode) || !testing_support::honoured(mode)) {
            continue;
        }
        bool answer;
        {
            const testing_support::in_mode in(mode);
            answer = dorvane::kernels::default_arithmetic();
        }
        EXPECT_FALSE(answer) << mode.name;
    }
#if defined(DORVANE_X86) || defined(DORVANE_ARM64)
    EXPECT_TRUE(dorvane::kernels::default_arithmetic()) << "each state is left as it was found";
#endif
}

}  // namespace
