// SPDX-License-Identifier: MIT
// Blocked elimination: the same exchanges and the same rounded operations as the straightforward
// elimination (elimination_straightforward.cpp), with the combinations delayed and applied by the
// product kernel. Its strips' columns go to a work area where their rows would fall into a few
// cache sets (cache_staging.h).
#include <stdint.h>
#include <string.h>

#include "algorithms/algorithms.h"
#include "algorithms/cache_staging.h"
#include "dorvane.h"
#include "kernels/kernels.h"
#include "kernels/machine.h"
#include "stack_room.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace fast {
namespace {

// Blocked elimination. Columns are eliminated in panels of kPanel steps, each panel in strips
// of kStrip steps. Inside a strip each step runs as documented (dorvane.h), except that its
// combinations reach only the strip's own columns at once; the rest of the panel receives a
// strip's combinations when the strip is done, and the columns right of the panel and the
// companion receive the panel's combinations when the panel is done: each element in step
// order, with the same factors. So every element gets the same rounded updates x + u * f in the
// same order as when every combination is applied at once; the exchanges move whole rows, whose
// pending updates move with them, since they depend only on the row's own factors and on pivot
// rows that no longer change.
//
// The factor f = -(x / p) of row k at step s is kept implicitly: until the panel is done, entry
// (k, s) keeps x, the value that the combination of step s finds there, and the pivot p stays at
// (s, s), so the factor is computed again, to the same bits, whenever it is needed. The residue
// x + p * f replaces x when the panel is done. (Where only the upper triangle is read, the factor
// itself is kept there instead: kDeepPanel below.)
constexpr size_t kPanel = 64;  // steps per panel: the inner dimension of the large delayed updates
// Steps per strip inside a panel: a strip's steps combine only among its own columns, so a wider
// strip does more work row by row and leaves less to the product; a narrower one calls the
// product more often for the rest of the panel (docs/performance.md).
constexpr size_t kStrip = 8;
// Steps left at the end, without companion, that are eliminated at once, without delayed updates.
constexpr size_t kUnblockedTail = 64;
// Rows whose factors are gathered at once, in a tile of the work area below (kRowTile x kPanel,
// 48 KiB, all of it). Each delayed update packs the pivot rows' blocks once per tile of rows: the
// more rows (whole register tiles of 6: 16 of them here) share each packing, the less it costs.
constexpr size_t kRowTile = 96;
// The stack area of one elimination, 48 KiB: a row tile's factors while delayed updates run, and
// between them a strip's columns of the rows below (768 rows of 8 columns, 1024 of 6, 1536 of
// 4). With the product's packing buffer (up to 32 KiB: at the SSE2, generic and AVX-512 levels) the call
// stays within the stack budget (docs/stack.md).
constexpr size_t kWorkEntries = 6144;
static_assert(kRowTile * kPanel <= kWorkEntries, "a row tile's factors fit the work area");
// Beside the work area and an update's packed block: a panel's pivots, pending steps, runs and
// spans, and the frames.
constexpr size_t kOtherStackBytes = size_t{14} << 10;
static_assert(kWorkEntries * sizeof(double) + levels::shapes::kUpdateStackBytes + kOtherStackBytes <=
                  kStackBudgetBytes,
              "the work area and an update's packed block fit the stack budget at every level");

// Where the caller reads only the upper triangle (lower_part::scratch, the determinant), each
// factor stays where its step made it, at (k, s), and the delayed updates read them there (row
// stride n): no tile of factors, no division pass, no residues. Without the tile's limit the
// panels are deeper, kDeepPanel steps in blocks of kPanel: a block's steps reach the rest of its
// panel when the block is done, and the panel's reach the columns right of it when the panel is
// done, so each entry right of the panel is loaded and stored once per kDeepPanel steps instead
// of once per kPanel. Every element still receives its combinations in ascending step order, each
// with the factor its step computed.
constexpr size_t kDeepPanel = 256;
// The rows below a deep panel take its combinations about kFactorRows at a time, one call of the
// product each: the count of rows per call that ran fastest (docs/performance.md), cut to whole
// register tiles of the level that runs (factor_rows()).
constexpr size_t kFactorRows = 512;

size_t factor_rows() {
    const size_t tile = kernels::active_shape().rows;
    return kFactorRows / tile * tile;
}
// Where the thread's stack has room for a larger work area (stack_room.h), the elimination that
// keeps the residues takes deep panels too (and so does the determinant's, eliminate() below):
// its factors go to a tile of kDeepRowTile rows of kDeepPanel steps, and the columns right of a
// panel are loaded and stored once per kDeepPanel steps there as well. The area (384 KiB) is
// taken only where it is at most half of the room that the thread has left (a Windows thread of
// the default 1 MiB, a Linux process's first thread), and only from order kDeepFrom on, where the
// deeper panels pay (docs/performance.md).
constexpr size_t kDeepRowTile = 192;
constexpr size_t kDeepWorkEntries = kDeepRowTile * kDeepPanel;
constexpr size_t kDeepFrom = 1024;
// Where the room holds a product's packed block beside the deep area as well, the delayed updates
// take one (multiply_add_deep): blocks of b as deep as the panel, so that each entry of c is
// loaded and stored once per panel, not once per update's depth.
constexpr size_t kDeepUpdateBytes = kDeepWorkEntries * sizeof(double) + levels::shapes::kKernelStackBytes;
// Where the room holds a larger area still, the pivot rows of a deep panel are packed once per
// panel for the columns right of it, in the blocks that an update packs for itself (the active
// level's shape.width columns by the panel's steps), and every tile of rows below reads them
// there (multiply_add_deep takes such a block where it lies): instead of every update packing the
// same rows again from rows n apart. The area holds kPivotRowColumns columns of a whole panel
// (3 MiB): the columns right of every panel of an order up to 1792, the first 1536 of them
// beyond that, the others packed per update as before (docs/performance.md).
constexpr size_t kPivotRowColumns = 1536;
constexpr size_t kPivotRowEntries = kDeepPanel * kPivotRowColumns;
constexpr size_t kPackedPivotBytes = kDeepUpdateBytes + kPivotRowEntries * sizeof(double);
// Runs of used steps are separated by unused ones: a panel of kDeepPanel steps has at most
// kDeepPanel / 2 of them.
constexpr size_t kMaxRuns = kDeepPanel / 2;

// Runs of consecutive steps with a non-zero pivot, and the pivots of a range of steps (in the
// caller's array of kDeepPanel, where the factors are computed again; null where they stay in place).
struct step_runs {
    size_t first;                // the first step of the range
    const double *pivots;        // pivot of step first + t
    size_t bounds[kMaxRuns][2];  // [begin, end) of each run
    size_t count = 0;

    step_runs(const double *r, size_t n, size_t from, size_t to, const bool *used, double *pivot_values)
        : first(from), pivots(pivot_values) {
        for (size_t s = from; s < to; ++s) {
            if (pivot_values != nullptr) {
                pivot_values[s - from] = r[s * n + s];
            }
            if (!used[s - from]) {
                continue;
            }
            if (count != 0 && bounds[count - 1][1] == s) {
                bounds[count - 1][1] = s + 1;
            } else {
                bounds[count][0] = s;
                bounds[count][1] = s + 1;
                ++count;
            }
        }
    }

    // The same runs cut to the steps begin .. end - 1.
    step_runs between(size_t begin, size_t end) const {
        step_runs cut(*this);
        cut.count = 0;
        for (size_t q = 0; q < count && bounds[q][0] < end; ++q) {
            if (bounds[q][1] <= begin) {
                continue;
            }
            cut.bounds[cut.count][0] = bounds[q][0] > begin ? bounds[q][0] : begin;
            cut.bounds[cut.count][1] = bounds[q][1] < end ? bounds[q][1] : end;
            ++cut.count;
        }
        return cut;
    }
};

// The pivot rows of a panel are brought up to date in groups of this many rows: first every step
// before the group, in one product update of the group's rows (one pass over those pivot rows for
// the whole group), then the steps within the group, row by row. (In a deep panel, the steps of
// the blocks before a group's block come first, in one update of the whole block.)
constexpr size_t kPivotGroup = 6;

// Columns of the companion that a panel's combinations may change, when the others provably keep
// their bits (eliminator::companion_spans): at most kMaxSpans ranges, gaps of up to kSpanGap
// columns included in them (computing a column changes nothing either).
constexpr size_t kMaxSpans = 32;
constexpr size_t kSpanGap = 32;
// The columns whose bits one pass over the pivot rows gathers (1 KiB of stack).
constexpr size_t kSpanChunk = 128;

struct column_spans {
    size_t count = 0;
    size_t bounds[kMaxSpans][2];
};

inline uint64_t bits_of(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline bool is_finite(double x) {
    return (bits_of(x) & 0x7ff0000000000000ULL) != 0x7ff0000000000000ULL;
}

// Whether the companion holds no -0.0 and no NaN. Then no -0.0 ever appears in it (a rounded sum
// is -0.0 only when both terms are; a product and an exchange move no -0.0 into it that the sum
// keeps), and no signalling NaN: an entry x of it stays x bit for bit under x + t for t = +0.0
// or -0.0.
inline bool without_negative_zero_or_nan(const double *c, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint64_t bits = bits_of(c[i]);
        if (bits == 0x8000000000000000ULL || (!is_finite(c[i]) && (bits & 0x000fffffffffffffULL) != 0)) {
            return false;
        }
    }
    return true;
}

// The inverse's companion starts as the identity, and each of its rows takes, besides its own 1,
// only combinations of the pivot rows above it: ordered by the step that chose each column's row,
// its columns would form a lower triangle. column_order keeps it so: each exchange of rows s and
// s + d exchanges its columns s and s + d as well. Then the pivot rows of a panel ending at step
// `last` hold nothing but +0.0 from column `last` on, and their combinations reach the one span of
// columns before it (eliminator::companion_spans) instead of columns scattered over every row.
// Columns are independent problems, so the order changes no bit; restore() puts them back before
// the elimination returns.
//
// Only rows s and s + d need their entries in those two columns exchanged: in every other row,
// the entries of all columns from s on, its own 1 aside, started as the same +0.0 and have taken
// the same operations since (each combination adds the same factor times one pivot row's entries
// there, which are alike for the same reason), so they hold the same bits, whatever the factors
// and the caller's arithmetic. The offsets d are kept in row 0 from column 1 on once step 0's
// panel is done: row 0 is step 0's pivot row, which no combination reaches and no later exchange
// moves, and holds +0.0 there; until then, and for the panel under way, they wait in `pending_`.
class column_order {
public:
    column_order(double *c, size_t n) : c_(c), n_(n) {}

    // Step s exchanged rows s and s + d (d = 0: none) of the companion.
    void exchanged(size_t s, size_t d) {
        pending_[s - stored_] = static_cast<uint32_t>(d);
        recorded_ = s + 1;
        if (d != 0) {
            exchange_entries(&c_[s * n_ + s], &c_[s * n_ + s + d], 1);
            exchange_entries(&c_[(s + d) * n_ + s], &c_[(s + d) * n_ + s + d], 1);
        }
    }

    // The panel's steps are done, their combinations applied: its offsets go to row 0.
    void panel_done() {
        for (size_t s = stored_; s < recorded_ && s + 1 < n_; ++s) {
            c_[s + 1] = static_cast<double>(pending_[s - stored_]);
        }
        stored_ = recorded_;
    }

    // The columns in their own order again: the exchanges undone, the last first. Row k holds the
    // same bits in every column right of k (right of the steps done, for a row not yet pivoted),
    // which the exchanges of later steps only move among themselves. Row 0 comes last: +0.0 but
    // for its 1, which goes where the exchanges take column 0.
    void restore() {
        for (size_t k = 1; k < n_; ++k) {
            double *row = &c_[k * n_];
            for (size_t s = k < recorded_ ? k + 1 : recorded_; s-- > 0;) {
                const size_t d = offset(s);
                if (d != 0) {
                    exchange_entries(&row[s], &row[s + d], 1);
                }
            }
        }
        size_t one = 0;
        for (size_t s = recorded_; s-- > 0;) {
            const size_t d = offset(s);
            if (one == s) {
                one = s + d;
            } else if (one == s + d) {
                one = s;
            }
        }
        for (size_t j = 1; j < n_; ++j) {
            c_[j] = 0.0;
        }
        if (one != 0) {
            exchange_entries(&c_[0], &c_[one], 1);
        }
    }

private:
    // The last step has one candidate and exchanges nothing; its offset is not kept.
    size_t offset(size_t s) const {
        if (s + 1 >= n_) {
            return 0;
        }
        return s < stored_ ? static_cast<size_t>(c_[s + 1]) : pending_[s - stored_];
    }

    double *c_;
    size_t n_;
    size_t stored_ = 0;    // steps whose offsets are in row 0
    size_t recorded_ = 0;  // steps exchanged so far
    uint32_t pending_[kDeepPanel];
};

// Where the eliminator keeps the factors of a panel's steps: a tile of `rows` rows of `panel`
// steps (row stride panel), or, with `f` null, in place below the diagonal (kDeepPanel steps, no
// companion).
struct factor_tile {
    double *f;
    size_t panel;  // the steps of a panel
    size_t rows;   // the rows of the tile
    kernels::update_depth depth;  // of the delayed updates' packed blocks
};

// An area for a deep panel's pivot rows, packed (`entries` doubles; none where `rows` is null).
struct pivot_row_area {
    double *rows;
    size_t entries;
};

// Steps first .. last - 1 of a panel, or of a block or a strip within it: used[s - first] tells
// whether step s had a non-zero pivot.
struct done_steps {
    size_t first;
    size_t last;
    const bool *used;
};

// Columns from .. to - 1 of the matrix.
struct column_range {
    size_t from;
    size_t to;
};

// Whether the panel of the steps is done: then their combinations reach the companion too, and the
// residues replace the values kept for the factors in the steps' own columns.
enum class panel_state { under_way, done };

class eliminator {
public:
    // `default_arithmetic`: whether the caller's floating-point state is IEEE's default
    // (kernels::default_arithmetic()); under rounding down +0.0 + -0.0 is -0.0, and a flushed
    // subnormal x + 0.0 is not x, so the columns that provably keep their bits are known only
    // under the default.
    eliminator(const pivoted_rows &rows, const factor_tile &tile, const pivot_row_area &packed,
               bool default_arithmetic)
        : r_(rows.mat),
          n_(rows.n),
          c_(rows.companion),
          m_(rows.companion != nullptr ? rows.companion_cols : 0),
          f_(tile.f),
          panel_(tile.panel),
          tile_rows_(tile.rows),
          depth_(tile.depth),
          packed_(packed),
          crew_(rows.crew),
          sparse_companion_(m_ != 0 && default_arithmetic && without_negative_zero_or_nan(c_, n_ * m_)) {}

    bool in_place() const { return f_ == nullptr; }

    // What the steps still owe to the columns, and to the companion and the residues in the
    // steps' own columns when the panel is done; steps without a non-zero pivot contribute
    // nothing. The rows first + 1 .. last - 1, pivot rows of later steps, come first, each up to
    // date before a later row takes it as pivot row, and each row's steps in ascending order (the
    // steps before its group, then those within); then the rows below, in tiles. When the
    // companion's terms may be left out (companion_spans), the columns in which the panel's pivot
    // rows hold anything but +0.0 are found before the pivot rows are brought up to date: with
    // finite factors those rows combine only with each other, so their other columns stay +0.0,
    // and the spans hold for every row. After a factor that is not finite they are found again
    // from the rows as they are then.
    void apply(const done_steps &done, const column_range &columns, panel_state panel) const {
        const size_t first = done.first;
        const size_t last = done.last;
        const size_t from = columns.from;
        const size_t to = columns.to;
        const bool panel_done = panel == panel_state::done;
        const bool *used = done.used;
        if (last <= first || (from >= to && (!panel_done || in_place()))) {
            return;
        }
        double pivots[kDeepPanel];
        const step_runs steps(r_, n_, first, last, used, in_place() ? nullptr : pivots);
        const bool sparse = panel_done && sparse_companion_;
        column_spans spans;
        if (sparse) {
            companion_spans(steps, spans);
        }
        const column_spans *kept = sparse ? &spans : nullptr;
        // The pivot rows block by block (kPanel rows; a deep panel has several): first every step
        // of the blocks before, in one product update of the block's rows, then the groups.
        for (size_t b0 = first; b0 < last; b0 += kPanel) {
            const size_t b1 = last - b0 < kPanel ? last : b0 + kPanel;
            if (b0 != first) {
                const step_runs before = steps.between(first, b0);
                if (!combine(b0, b1 - b0, before, from, to, panel_done,
                             factors(b0, b1 - b0, before, panel_done), ld_factors(), kept)) {
                    kept = nullptr;
                }
            }
            for (size_t g = b0 == first ? first + 1 : b0; g < b1; g += kPivotGroup) {
                const size_t group_end = b1 - g < kPivotGroup ? b1 : g + kPivotGroup;
                const step_runs earlier = steps.between(b0, g);
                if (!combine(g, group_end - g, earlier, from, to, panel_done,
                             factors(g, group_end - g, earlier, panel_done), ld_factors(), kept)) {
                    kept = nullptr;
                }
                for (size_t i = g + 1; i < group_end; ++i) {
                    const step_runs owed = steps.between(g, i);
                    if (!combine(i, 1, owed, from, to, panel_done, factors(i, 1, owed, panel_done), ld_factors(),
                                 kept)) {
                        kept = nullptr;
                    }
                }
            }
        }
        if (sparse && kept == nullptr) {
            companion_spans(steps, spans);
            kept = &spans;
        }
        const size_t tile = in_place() ? factor_rows() : tile_rows_;
        const size_t packed_to = n_ - last > tile ? pack_pivot_rows(steps, from, to) : from;
        const size_t width = kernels::active_shape().width;
        for (size_t k0 = last; k0 < n_; k0 += tile) {
            const size_t rows = n_ - k0 < tile ? n_ - k0 : tile;
            const double *f = factors(k0, rows, steps, panel_done);
            if (split_update(tile_update{k0, rows, &steps, f, from, packed_to, to, panel_done, kept, width, 0, 0, 0})) {
                continue;
            }
            if (packed_to > from) {
                // One run of steps (pack_pivot_rows): the packed columns block by block, the
                // others and the companion as before.
                const size_t s = steps.bounds[0][0];
                const size_t depth = steps.bounds[0][1] - s;
                for (size_t j = from; j < packed_to; j += width) {
                    kernels::multiply_add(rows, depth, packed_to - j < width ? packed_to - j : width,
                                          &f[s - steps.first], ld_factors(), &packed_.rows[(j - from) * depth], width,
                                          &r_[k0 * n_ + j], n_, depth_);
                }
            }
            combine(k0, rows, steps, packed_to, to, panel_done, f, ld_factors(), kept);
        }
    }

private:
    // The update of rows k0 .. k0 + rows - 1 below a panel by the steps, with the factors f: the
    // columns from .. to - 1 (those before packed_to from the packed pivot rows) and, when the
    // companion takes part, its columns (in `spans` where they may be kept to them). On a team,
    // these columns are split among the threads in ranges of whole packed blocks: each element's
    // combinations stay on one thread, in step order, as in the serial loop.
    struct tile_update {
        size_t k0, rows;
        const step_runs *steps;
        const double *f;
        size_t from, packed_to, to;
        bool companion;
        const column_spans *spans;
        size_t width;
        size_t companion_width;  // the companion's columns updated (set by split_update)
        size_t parts;
        const eliminator *self;
    };

    // The work of one tile's update that a part must have for a split to pay: the threads of a
    // call wait for the next split spinning, so that a split costs microseconds
    // (docs/parallel.md).
    static constexpr uint64_t kLeastUpdatePart = uint64_t{4} << 20;

    // Splits the update over the team where that pays; false where it does not (nothing done).
    bool split_update(tile_update u) const {
        if (crew_ == nullptr) {
            return false;
        }
        const bool with_companion = u.companion && m_ != 0;
        const bool finite = !(with_companion && u.spans != nullptr) ||
                            finite_factors(u.rows, *u.steps, u.f, ld_factors());
        u.companion = with_companion;
        u.spans = with_companion && finite ? u.spans : nullptr;
        u.companion_width = 0;
        if (with_companion) {
            if (u.spans == nullptr) {
                u.companion_width = m_;
            } else {
                for (size_t t = 0; t < u.spans->count; ++t) {
                    u.companion_width += u.spans->bounds[t][1] - u.spans->bounds[t][0];
                }
            }
        }
        size_t depth = 0;
        for (size_t q = 0; q < u.steps->count; ++q) {
            depth += u.steps->bounds[q][1] - u.steps->bounds[q][0];
        }
        const size_t columns = u.to - u.from + u.companion_width;
        const size_t blocks = (columns + u.width - 1) / u.width;
        size_t parts = parts_of(crew_, uint64_t{u.rows} * depth * columns, kLeastUpdatePart);
        parts = parts < blocks ? parts : blocks;
        if (parts < 2) {
            return false;
        }
        u.parts = parts;
        u.self = this;
        crew_->run(parts, update_part, &u);
        return true;
    }

    static void update_part(const void *work, size_t index) {
        const tile_update &u = *static_cast<const tile_update *>(work);
        const size_t columns = u.to - u.from + u.companion_width;
        const item_range range = split_range(columns, u.parts, index, u.width);
        u.self->update_columns(u, range.begin, range.end);
    }

    // Columns begin .. end - 1 of the update, counted from `from`, the companion's after the
    // matrix's (its spans end to end).
    void update_columns(const tile_update &u, size_t begin, size_t end) const {
        const step_runs &steps = *u.steps;
        const size_t ldf = ld_factors();
        const size_t matrix_columns = u.to - u.from;
        const size_t a = u.from + (begin < matrix_columns ? begin : matrix_columns);
        const size_t b = u.from + (end < matrix_columns ? end : matrix_columns);
        const size_t packed_end = b < u.packed_to ? b : u.packed_to;
        if (a < packed_end) {
            const size_t s = steps.bounds[0][0];
            const size_t depth = steps.bounds[0][1] - s;
            for (size_t j = a; j < packed_end; j += u.width) {
                kernels::multiply_add(u.rows, depth, packed_end - j < u.width ? packed_end - j : u.width,
                                      &u.f[s - steps.first], ldf, &packed_.rows[(j - u.from) * depth], u.width,
                                      &r_[u.k0 * n_ + j], n_, depth_);
            }
        }
        const size_t unpacked = a > u.packed_to ? a : u.packed_to;
        if (unpacked < b) {
            for (size_t q = 0; q < steps.count; ++q) {
                const size_t s = steps.bounds[q][0];
                kernels::multiply_add(u.rows, steps.bounds[q][1] - s, b - unpacked, &u.f[s - steps.first], ldf,
                                      &r_[s * n_ + unpacked], n_, &r_[u.k0 * n_ + unpacked], n_, depth_);
            }
        }
        if (!u.companion || end <= matrix_columns) {
            return;
        }
        const size_t c0 = begin > matrix_columns ? begin - matrix_columns : 0;
        const size_t c1 = end - matrix_columns;
        const size_t span_count = u.spans != nullptr ? u.spans->count : 1;
        for (size_t t = 0, offset = 0; t < span_count; ++t) {
            const size_t j0 = u.spans != nullptr ? u.spans->bounds[t][0] : 0;
            const size_t w = u.spans != nullptr ? u.spans->bounds[t][1] - j0 : m_;
            const size_t lo = c0 > offset ? c0 : offset;
            const size_t hi = c1 < offset + w ? c1 : offset + w;
            if (lo < hi) {
                const size_t j = j0 + (lo - offset);
                for (size_t q = 0; q < steps.count; ++q) {
                    const size_t s = steps.bounds[q][0];
                    kernels::multiply_add(u.rows, steps.bounds[q][1] - s, hi - lo, &u.f[s - steps.first], ldf,
                                          &c_[s * m_ + j], m_, &c_[u.k0 * m_ + j], m_, depth_);
                }
            }
            offset += w;
        }
    }

    // Packs the pivot rows of the steps, columns from .. to - 1, into the area in the blocks that
    // the active level's updates read where they lie (kernel_list.h: shape.width columns, row
    // stride shape.width, the lanes of a last narrower block padded with +0.0), as many columns
    // as the area holds. Only for one run of steps (no step without a pivot among them) as deep as
    // the level's product packs, in deep updates, at a level that packs more than one vector (not
    // the straightforward loops). Returns the end of the columns packed: `from` where none are.
    size_t pack_pivot_rows(const step_runs &steps, size_t from, size_t to) const {
        const levels::shape &shape = kernels::active_shape();
        if (packed_.rows == nullptr || depth_ != kernels::update_depth::deep || steps.count != 1 || from >= to) {
            return from;
        }
        const size_t s = steps.bounds[0][0];
        const size_t depth = steps.bounds[0][1] - s;
        if (depth > shape.product_depth || shape.width <= shape.lanes) {
            return from;
        }
        const size_t fit = packed_.entries / depth / shape.width * shape.width;
        const size_t end = to - from < fit ? to : from + fit;
        for (size_t j = from; j < end; j += shape.width) {
            const size_t w = end - j < shape.width ? end - j : shape.width;
            double *block = &packed_.rows[(j - from) * depth];
            for (size_t k = 0; k < depth; ++k) {
                memcpy(&block[k * shape.width], &r_[(s + k) * n_ + j], w * sizeof(double));
                for (size_t t = w; t < shape.width; ++t) {
                    block[k * shape.width + t] = 0.0;
                }
            }
        }
        return end;
    }

    // The row stride of the factors that factors() returns.
    size_t ld_factors() const { return in_place() ? n_ : panel_; }

    // The factors of rows k0 .. k0 + rows - 1, the factor of row k0 + t and step s at
    // [t * ld_factors() + s - first]: where the steps left them (in place), or computed into the
    // tile, with their residues in the steps' own columns when `with_residues` is set.
    const double *factors(size_t k0, size_t rows, const step_runs &steps, bool with_residues) const {
        if (in_place()) {
            return &r_[k0 * n_ + steps.first];
        }
        double *f = f_;
        for (size_t t = 0; t < rows; ++t) {
            double *row = &r_[(k0 + t) * n_];
            for (size_t q = 0; q < steps.count; ++q) {
                const size_t s = steps.bounds[q][0];
                const size_t count = steps.bounds[q][1] - s;
                double *fs = &f[t * panel_ + (s - steps.first)];
                if (with_residues) {
                    kernels::factors_and_residues(count, &steps.pivots[s - steps.first], &row[s], fs);
                } else {
                    kernels::row_factors(count, &steps.pivots[s - steps.first], &row[s], fs);
                }
            }
        }
        return f;
    }

    // The columns of the companion in which some pivot row of the steps holds anything but +0.0.
    // In every other column j, each combination adds f * (+0.0), which is +0.0 or -0.0 when the
    // factor f is finite, to an entry that is not -0.0 and no NaN (sparse_companion_): the entry
    // keeps its bits, so leaving those terms out changes nothing. (An identity companion, as the
    // inverse's, stays zero right of the pivot rows' columns: about half of its updates.) The rows
    // are read along their length, kSpanChunk columns at a time, the bits of each column gathered
    // by an or over the rows; a frame of its own, so that its chunk never adds to the stack of
    // the updates that follow.
    __attribute__((noinline)) void companion_spans(const step_runs &steps, column_spans &spans) const {
        spans.count = 0;
        uint64_t any[kSpanChunk];
        for (size_t j0 = 0; j0 < m_; j0 += kSpanChunk) {
            const size_t width = m_ - j0 < kSpanChunk ? m_ - j0 : kSpanChunk;
            for (size_t j = 0; j < width; ++j) {
                any[j] = 0;
            }
            for (size_t q = 0; q < steps.count; ++q) {
                for (size_t s = steps.bounds[q][0]; s < steps.bounds[q][1]; ++s) {
                    const double *row = &c_[s * m_ + j0];
                    for (size_t j = 0; j < width; ++j) {
                        any[j] |= bits_of(row[j]);
                    }
                }
            }
            for (size_t j = j0; j < j0 + width; ++j) {
                if (any[j - j0] == 0) {
                    continue;
                }
                if (spans.count != 0 && j - spans.bounds[spans.count - 1][1] <= kSpanGap) {
                    spans.bounds[spans.count - 1][1] = j + 1;
                } else if (spans.count == kMaxSpans) {
                    spans.bounds[spans.count - 1][1] = m_;  // every column from here on
                    return;
                } else {
                    spans.bounds[spans.count][0] = j;
                    spans.bounds[spans.count][1] = j + 1;
                    ++spans.count;
                }
            }
        }
    }

    // Whether every factor of rows 0 .. rows - 1 in f (row stride ldf) over the steps is finite.
    static bool finite_factors(size_t rows, const step_runs &steps, const double *f, size_t ldf) {
        for (size_t t = 0; t < rows; ++t) {
            for (size_t q = 0; q < steps.count; ++q) {
                for (size_t s = steps.bounds[q][0]; s < steps.bounds[q][1]; ++s) {
                    if (!is_finite(f[t * ldf + (s - steps.first)])) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // The delayed combinations of rows k0 .. k0 + rows - 1, each run of steps one product update
    // in ascending step order (consecutive step ranges continue the same sums). With `spans`, the
    // companion's only in those columns when every factor is finite (companion_spans). Returns
    // false when the companion took a factor that is not finite.
    bool combine(size_t k0, size_t rows, const step_runs &steps, size_t from, size_t to, bool companion,
                 const double *f, size_t ldf, const column_spans *spans = nullptr) const {
        const bool finite = !(companion && m_ != 0 && spans != nullptr) || finite_factors(rows, steps, f, ldf);
        const bool restricted = companion && m_ != 0 && spans != nullptr && finite;
        for (size_t q = 0; q < steps.count; ++q) {
            const size_t s = steps.bounds[q][0];
            const size_t e = steps.bounds[q][1];
            const double *fs = &f[s - steps.first];
            if (from < to) {
                kernels::multiply_add(rows, e - s, to - from, fs, ldf, &r_[s * n_ + from], n_, &r_[k0 * n_ + from], n_,
                                      depth_);
            }
            if (restricted) {
                for (size_t t = 0; t < spans->count; ++t) {
                    const size_t j0 = spans->bounds[t][0];
                    kernels::multiply_add(rows, e - s, spans->bounds[t][1] - j0, fs, ldf, &c_[s * m_ + j0], m_,
                                          &c_[k0 * m_ + j0], m_, depth_);
                }
            } else if (companion && m_ != 0) {
                kernels::multiply_add(rows, e - s, m_, fs, ldf, &c_[s * m_], m_, &c_[k0 * m_], m_, depth_);
            }
        }
        return finite;
    }

    double *r_;
    size_t n_;
    double *c_;
    size_t m_;
    double *f_;
    size_t panel_;
    size_t tile_rows_;
    kernels::update_depth depth_;
    pivot_row_area packed_;
    const team *crew_;
    bool sparse_companion_;
};

// A small rest without companion, steps first .. n-1: every combination at once, each step's walk
// over the rows below also finding the next step's pivot.
int32_t eliminate_unblocked(const pivoted_rows &rows, size_t first) {
    const size_t n = rows.n;
    double *r = rows.mat;
    size_t next = 0;
    bool found = false;
    for (size_t i = first; i < n; ++i) {
        if (pivot_step(rows, i, found ? &next : nullptr) == MATRIX_NO_MEMORY) {
            return MATRIX_NO_MEMORY;
        }
        const double p = r[i * n + i];
        found = !is_zero(p) && i + 1 < n;
        if (found) {
            kernels::eliminate_below(n - i - 1, n - i, p, &r[i * n + i], &r[(i + 1) * n + i], n,
                                     kernels::first_column::combined, &next);
        }
    }
    return MATRIX_OK;
}

// The columns begin .. end-1 of the rows from `begin` down, where the steps of a strip work on
// them: entry (begin + t, begin + j) at s[t * ld + j]; in r itself (ld = n), or staged in the work
// area (ld = end - begin) when in r they would fall into too few cache sets (rows n apart, n with
// a large power of two among its factors).
struct strip_columns {
    size_t begin;
    size_t end;
    bool staged;
    double *s;
    size_t ld;
};

// The steps of one strip, the combinations reaching only the strip's columns (entry (k, i) keeps
// x for the factor, or takes the factor itself); used[i - begin] tells whether step i had a
// non-zero pivot. Each step's walk
// over the rows below completes the next step's column and finds its pivot on the way; after a
// zero pivot the column is searched where it is. Returns the step whose pivot step was refused
// (the steps before it done), or `end`.
size_t strip_steps(const pivoted_rows &rows, const strip_columns &c, kernels::first_column factor_column,
                   bool *used, column_order *order) {
    const size_t n = rows.n;
    size_t next = 0;
    bool found = false;
    for (size_t i = c.begin; i < c.end; ++i) {
        const size_t o = i - c.begin;
        if (!found) {
            next = largest_entry(&c.s[o * c.ld + o], c.ld, n - i);
        }
        if (pivot_step(rows, i, &next) == MATRIX_NO_MEMORY) {
            return i;
        }
        if (order != nullptr) {
            order->exchanged(i, next);
        }
        if (c.staged && next != 0) {
            exchange_entries(&c.s[o * c.ld], &c.s[(o + next) * c.ld], c.end - c.begin);
        }
        const double p = c.s[o * c.ld + o];
        used[o] = !is_zero(p);
        found = used[o] && i + 1 < c.end;
        if (found) {
            kernels::eliminate_below(n - i - 1, c.end - i, p, &c.s[o * c.ld + o], &c.s[(o + 1) * c.ld + o], c.ld,
                                     factor_column, &next);
        } else if (used[o] && i + 1 < n && factor_column == kernels::first_column::factor) {
            // The strip's last step combines nothing within the strip; its factors are stored all
            // the same.
            kernels::eliminate_below(n - i - 1, 1, p, &c.s[o * c.ld + o], &c.s[(o + 1) * c.ld + o], c.ld,
                                     factor_column, nullptr);
        }
    }
    return c.end;
}

// The elimination with a work area of `work_entries` doubles at `work`; `order`, when not null,
// keeps the companion (the identity, square) in pivot order until the end. With lower_part::scratch
// and no companion, the factors stay in place below the diagonal.
int32_t eliminate_with(const pivoted_rows &rows, lower_part lower, double *work, size_t work_entries,
                       kernels::update_depth depth, const pivot_row_area &packed, column_order *order) {
    const size_t n = rows.n;
    const size_t m = rows.companion != nullptr ? rows.companion_cols : 0;
    const bool in_place = lower == lower_part::scratch && m == 0;
    double *r = rows.mat;
    const size_t panel = in_place || work_entries >= kDeepWorkEntries ? kDeepPanel : kPanel;
    const eliminator delayed(rows, factor_tile{in_place ? nullptr : work, panel, work_entries / panel, depth}, packed,
                             kernels::default_arithmetic());
    const staging_area area{kernels::current_caches(), work, work_entries, kStrip};
    const kernels::first_column factor_column =
        in_place ? kernels::first_column::factor : kernels::first_column::kept;
    bool used[kDeepPanel];
    for (size_t first = 0; first < n; first += panel) {
        if (m == 0 && n - first <= kUnblockedTail) {
            return eliminate_unblocked(rows, first);
        }
        const size_t last = n - first < panel ? n : first + panel;
        // Blocks of kPanel steps (the whole panel unless the factors stay in place): a strip's
        // combinations reach the rest of its block, a block's the rest of its panel.
        for (size_t block = first, block_end = first; block < last; block = block_end) {
            block_end = last - block < kPanel ? last : block + kPanel;
            for (size_t strip = block, end = block; strip < block_end; strip = end) {
                const strip_plan plan = plan_strip(area, n, strip, block_end);
                end = strip + plan.width;
                const strip_columns columns{strip, end, plan.staged, plan.staged ? work : &r[strip * n + strip],
                                            plan.staged ? plan.width : n};
                if (plan.staged) {
                    stage_strip(area, r, n, strip, plan.width);
                }
                const size_t refused = strip_steps(rows, columns, factor_column, &used[strip - first], order);
                if (plan.staged) {
                    unstage_strip(area, r, n, strip, plan.width);
                }
                if (refused < end) {
                    // Leave exactly what the steps before the refused one have done: their
                    // combinations in the rest of the strip, the block and the panel, then in the
                    // columns right of the panel and the companion.
                    delayed.apply(done_steps{strip, refused, &used[strip - first]}, column_range{end, block_end},
                                  panel_state::under_way);
                    delayed.apply(done_steps{block, refused, &used[block - first]}, column_range{block_end, last},
                                  panel_state::under_way);
                    delayed.apply(done_steps{first, refused, used}, column_range{last, n}, panel_state::done);
                    if (order != nullptr) {
                        order->restore();
                    }
                    return MATRIX_NO_MEMORY;
                }
                delayed.apply(done_steps{strip, end, &used[strip - first]}, column_range{end, block_end},
                              panel_state::under_way);
            }
            delayed.apply(done_steps{block, block_end, &used[block - first]}, column_range{block_end, last},
                          panel_state::under_way);
        }
        delayed.apply(done_steps{first, last, used}, column_range{last, n}, panel_state::done);
        if (order != nullptr) {
            order->panel_done();
        }
    }
    if (order != nullptr) {
        order->restore();
    }
    return MATRIX_OK;
}

// The work area as a frame of its own, of one of the two sizes, and beside it, where kPivotEntries
// is not 0, the area of the pivot rows; an identity companion is kept in pivot order
// (column_order).
template <size_t kEntries, size_t kPivotEntries>
__attribute__((noinline)) int32_t eliminate_in_area(const pivoted_rows &rows, lower_part lower,
                                                    companion_form companion, kernels::update_depth depth) {
    alignas(64) double work[kEntries + kPivotEntries];
    const pivot_row_area packed{kPivotEntries != 0 ? work + kEntries : nullptr, kPivotEntries};
    if (companion == companion_form::identity && rows.companion != nullptr && rows.companion_cols == rows.n &&
        rows.n != 0) {
        column_order order(rows.companion, rows.n);
        return eliminate_with(rows, lower, work, kEntries, depth, packed, &order);
    }
    return eliminate_with(rows, lower, work, kEntries, depth, packed, nullptr);
}

}  // namespace

// `lower` is what the caller allows below the diagonal, not what it asks for: residues are always
// allowed. The small work area keeps the factors in place where scratch is allowed and there is no
// companion (no tile of factors, no residues). The larger work area, where it fits, takes the
// factors to its tile for every elimination, the determinant's too, because that was measured as
// fast or faster than in place at its orders (docs/performance.md); the residues it then leaves
// below the diagonal are scratch to the determinant like the factors.
int32_t eliminate(const pivoted_rows &rows, lower_part lower, companion_form companion) {
    const size_t room = rows.n >= kDeepFrom ? work_area_limit() : 0;
    if (room >= kPackedPivotBytes) {
        return eliminate_in_area<kDeepWorkEntries, kPivotRowEntries>(rows, lower_part::residues, companion,
                                                                     kernels::update_depth::deep);
    }
    if (room >= kDeepWorkEntries * sizeof(double)) {
        const kernels::update_depth depth =
            room >= kDeepUpdateBytes ? kernels::update_depth::deep : kernels::update_depth::within_budget;
        return eliminate_in_area<kDeepWorkEntries, 0>(rows, lower_part::residues, companion, depth);
    }
    return eliminate_in_area<kWorkEntries, 0>(rows, lower, companion, kernels::update_depth::within_budget);
}

}  // namespace fast
DORVANE_NAMESPACE_END
