// SPDX-License-Identifier: MIT
// The factorization a block of rows at a time, with the bits of the straightforward row-by-row
// loops (factorization_straightforward.cpp): the same sums, the terms over the rows finished
// before the block added by the product kernel (kernels::multiply_add continues a sum held in
// memory exactly), the terms within the block by row updates, each sum still in ascending order.
// A block's columns that a zero divisor inside it could leave unwritten are built away from their
// place in the result and copied there only when it is known what the row-by-row loops would
// have written, so that a zero divisor leaves exactly their partial state.
#include "algorithms/algorithms.h"
#include "dorvane.h"
#include "kernels/kernels.h"
#include "stack_room.h"
#include "values.h"

DORVANE_NAMESPACE_BEGIN
namespace fast {
namespace {

// The stack tile: kTileEntries doubles. It holds a block's uncertain columns [0, j0 + rows) (its L
// part and its diagonal block) when nothing better is at hand, so the further down the block, the
// fewer rows fit, at most kRowsMax; in place it also holds the U part to the right of a finished
// block, a chunk of columns at a time. Columns per product call left of the block:
// kLeftColumnsPerCall (the terms within a call are added row by row, so fewer columns mean less of
// that work).
constexpr size_t kTileEntries = 7168;  // 56 KiB
// Beside the tile and an update's packed block: the frames.
constexpr size_t kOtherStackBytes = size_t{6} << 10;
static_assert(kTileEntries * sizeof(double) + levels::shapes::kUpdateStackBytes + kOtherStackBytes <= kStackBudgetBytes,
              "the tile and an update's packed block fit the stack budget at every level");
constexpr size_t kRowsMax = 64;
constexpr size_t kLeftColumnsPerCall = 32;
// Blocks in the tile of more rows than this are cut to a multiple of it unless they reach the last
// row (tile_rows); blocks in the spare room of the result shrink by it until one fits
// (spare_rows), so their counts are not multiples of it. It is the tallest register tile of the
// product kernel's levels (contract.h), which the shorter tiles fill (6 rows as 4 + 2 or 3 x 2,
// say); and when few rows share
// a pass over the finished rows, each tile of rows streams them from memory again, so a partial
// tile of rows costs nearly as much as a full one (docs/performance.md).
constexpr size_t kRowMultiple = levels::shapes::kTallestTile;

// With a result apart from the operand, the U part of finished rows right of column K is left
// for later (it is computed a panel of columns at a time for all finished rows, `extend`), and
// that part of the result, which nothing reads until then, holds the next block's uncertain
// columns instead of the tile: in pieces of about the spare width (piece_width), so that blocks
// of kSpareRows rows fit almost to the end. Pieces are whole product calls wide (kMinPiece =
// kLeftColumnsPerCall): in narrower ones, every call on the block's L part would be split into
// as many calls as pieces left of it, a number that grows with the square of the order, for
// about a tenth of the time at order 2048 (docs/performance.md); a block the tile holds instead
// is shorter and costs fewer calls.
// kSpareRows is a multiple of kRowMultiple (whole register tiles) and of kLeftColumnsPerCall: the
// first blocks, kFirstRows rows in the tile and then as many in the spare room, end on row
// 2 * kFirstRows = kSpareRows, so that every later block of kSpareRows rows starts on a multiple
// of kLeftColumnsPerCall and its products left of it are all whole tiles wide; kFirstRows is
// also a multiple of kRowMultiple. A diagonal block of kSpareRows rows does not fit the tile:
// where it falls across two pieces, it is gathered into the spare room below the pieces, which
// the block then needs too (apart::diagonal_tile).
constexpr size_t kSpareRows = 96;
constexpr size_t kFirstRows = kSpareRows / 2;
constexpr size_t kMinPiece = kLeftColumnsPerCall;
static_assert(kSpareRows % kRowMultiple == 0 && kSpareRows % kLeftColumnsPerCall == 0 &&
                  kFirstRows % kRowMultiple == 0,
              "blocks of whole register tiles, on whole product calls");
static_assert(kFirstRows * kFirstRows <= kTileEntries, "the first block fits the tile");
// Finished rows brought up to date together in `extend`: they share each pass over the rows above.
constexpr size_t kExtendRows = 96;

// In place, deep in a large matrix, few rows fit the tile with their columns [0, j0 + rows): one
// at j0 = 4000. Where the thread's stack has room (stack_room.h), the tile is larger, of at most
// half that room: kRoomyTileEntries (384 KiB: 12 rows at j0 = 4000) or kAmpleTileEntries (1 MiB,
// 32 rows there), from order kRoomyFrom on, where the one-row blocks begin. Apart, the last
// blocks, below the spare room's end, take the roomy tile where the room holds it.
constexpr size_t kRoomyTileEntries = 49152;
constexpr size_t kAmpleTileEntries = 131072;
constexpr size_t kRoomyFrom = 1024;

// The rows of the block that starts at row j0 when its uncertain columns are in a tile of
// `entries`: as many as the tile holds with their columns [0, j0 + rows), 0 when not even one row
// fits.
size_t tile_rows(size_t n, size_t j0, size_t entries = kTileEntries) {
    size_t rows = 0;
    while (rows < kRowsMax && j0 + rows < n && (rows + 1) * (j0 + rows + 1) <= entries) {
        ++rows;
    }
    if (rows > kRowMultiple && j0 + rows < n) {
        rows -= rows % kRowMultiple;
    }
    return rows;
}

// The width of the pieces of `spare` columns of spare room: cut to a multiple of kMinPiece, so
// that the products on a piece's columns are whole register tiles (and whole vectors) wide; 0
// when narrower.
size_t piece_width(size_t spare) { return spare / kMinPiece * kMinPiece; }

// Where a block's uncertain columns live: column c of block row t at
// base + ((c / width) * rows + t) * ld + c % width, pieces of `width` columns one after another,
// each piece `rows` rows of stride ld.
struct block_store {
    double *base;
    size_t ld;
    size_t width;
    size_t rows;

    // The tile w for the block of `rows` rows at j0: its columns [0, j0 + rows) in one piece.
    static block_store tile(double *w, size_t j0, size_t rows) { return {w, j0 + rows, j0 + rows, rows}; }
    // The spare room of the result, columns [k, n) of the finished rows above the block: pieces of
    // piece_width(n - k) columns, row stride n.
    static block_store spare(double *r, size_t n, size_t k, size_t rows) {
        return {r + k, n, piece_width(n - k), rows};
    }

    double *at(size_t t, size_t c) const { return base + ((c / width) * rows + t) * ld + c % width; }
    // The end of the piece that holds column c, cut to `limit`.
    size_t piece_end(size_t c, size_t limit) const {
        const size_t end = (c / width + 1) * width;
        return end < limit ? end : limit;
    }
    // visit(c, c1) for each run [c, c1) of the columns [from, to) that lies in one piece, in
    // ascending order.
    template <class visitor>
    void each_piece(size_t from, size_t to, visitor visit) const {
        for (size_t c = from; c < to; c = piece_end(c, to)) {
            visit(c, piece_end(c, to));
        }
    }
};

// Rows j0 .. j0+rows-1 of the result. Rows before j0 are finished in r, up to column k of their U
// part. Every element holds its running sum s until it is finished: its first product call starts
// it from +0.0 (kernels::multiply_into), which over no rows (k = 0) sets it to +0.0.
class row_block {
public:
    row_block(size_t n, size_t j0, const block_store &s, const double *a, double *r, kernels::update_depth depth)
        : n_(n), j0_(j0), rows_(s.rows), end_(j0 + s.rows), s_(s), a_(a), r_(r), depth_(depth) {}

    // Columns [0, j0): the L part left of the block; every divisor there is known non-zero.
    void left_part() const {
        for (size_t k0 = 0; k0 < j0_;) {
            size_t k1 = k0 + kLeftColumnsPerCall < j0_ ? k0 + kLeftColumnsPerCall : j0_;
            k1 = s_.piece_end(k0, k1);
            add_products(k0, k0, k1);
            kernels::divide_rows(rows_, k1 - k0, a_ + j0_ * n_ + k0, n_, r_ + k0 * n_ + k0, n_, s_.at(0, k0), s_.ld);
            k0 = k1;
        }
    }

    // Columns [j0, j0 + rows): the block's own L part and its diagonal block of U. Returns the
    // number of rows finished; fewer than `rows` when row j0 + finished would divide by the zero
    // diagonal element of the row before it, whose columns [0, j0+finished-1) are then finished
    // too. The row-by-row work runs on the block's columns in one piece: where they are, when one
    // piece holds them, or else gathered into `w` (rows x rows doubles, row stride ldw) and put
    // back afterwards.
    size_t diagonal_part(double *w, size_t ldw) const {
        add_products(j0_, j0_, end_);
        const bool in_place = j0_ / s_.width == (end_ - 1) / s_.width;
        double *d = in_place ? s_.at(0, j0_) : w;
        const size_t ld = in_place ? s_.ld : ldw;
        if (!in_place) {
            move_diagonal_block(w, ldw, true);
        }
        const size_t finished = diagonal_rows(d, ld);
        if (!in_place) {
            move_diagonal_block(w, ldw, false);
        }
        return finished;
    }

    // Columns [0, count) of row j0 + t, from the store into the result.
    void store(size_t t, size_t count) const {
        s_.each_piece(0, count,
                      [&](size_t c, size_t c1) { copy_entries(r_ + (j0_ + t) * n_ + c, s_.at(t, c), c1 - c); });
    }

    // Columns [from, to) of the U part of the first `rows` rows, their columns [0, j0 + rows)
    // being in the result, every row above them finished in those columns: the terms over the
    // rows above in one product, those within the block row by row. In `w` (a tile of
    // `entries`) a chunk of columns at a time, then stored: in place, every element of a chunk
    // is read from the operand before the chunk is stored. Without `w`, in the result itself.
    void right_part(size_t rows, size_t from, size_t to, double *w, size_t entries) const {
        const size_t chunk = w != nullptr ? entries / rows : to - from;
        for (size_t k0 = from; k0 < to; k0 += chunk) {
            const size_t width = to - k0 < chunk ? to - k0 : chunk;
            double *c = w != nullptr ? w : r_ + j0_ * n_ + k0;
            const size_t ldc = w != nullptr ? width : n_;
            kernels::multiply_into(rows, j0_, width, r_ + j0_ * n_, n_, r_ + k0, n_, c, ldc, depth_);
            for (size_t t = 0; t < rows; ++t) {
                double *row = c + t * ldc;
                const double *lrow = r_ + (j0_ + t) * n_;
                const double *arow = a_ + (j0_ + t) * n_ + k0;
                for (size_t i = j0_; i < j0_ + t; ++i) {
                    kernels::add_scaled_row(width, lrow[i], c + (i - j0_) * ldc, row);
                }
                for (size_t k = 0; k < width; ++k) {
                    row[k] = arow[k] - row[k];
                }
            }
            if (w != nullptr) {
                for (size_t t = 0; t < rows; ++t) {
                    copy_entries(r_ + (j0_ + t) * n_ + k0, w + t * width, width);
                }
            }
        }
    }

private:
    // The row-by-row part of diagonal_part on the block's columns at d (column j0 + c of row t
    // at d[t * ld + c]), a column at a time for all the rows below it: row i, having received the
    // terms of every row above it, is finished (its U part, A - s), its diagonal element tested,
    // and then each row below takes its quotient in column i and that quotient's terms. Every
    // element gets its operations in the order of the row-by-row loops; the rows' chains of
    // divisions and updates overlap instead of waiting for one another.
    size_t diagonal_rows(double *d, size_t ld) const {
        for (size_t i = 0; i < rows_; ++i) {
            double *pivot = d + i * ld;
            const double *operand = a_ + (j0_ + i) * n_ + j0_;
            for (size_t k = i; k < rows_; ++k) {
                pivot[k] = operand[k] - pivot[k];
            }
            if (i + 1 == rows_) {
                break;
            }
            if (is_zero(pivot[i])) {
                return i + 1;  // row j0 + i + 1 stops at column j0 + i
            }
            for (size_t t = i + 1; t < rows_; ++t) {
                double *row = d + t * ld;
                row[i] = (a_[(j0_ + t) * n_ + j0_ + i] - row[i]) / pivot[i];
                kernels::add_scaled_row(rows_ - i - 1, row[i], pivot + i + 1, row + i + 1);
            }
        }
        return rows_;
    }

    // The block's columns [j0, j0 + rows) between the store and w (rows x rows, row stride ldw).
    void move_diagonal_block(double *w, size_t ldw, bool to_w) const {
        for (size_t t = 0; t < rows_; ++t) {
            s_.each_piece(j0_, end_, [&](size_t c, size_t c1) {
                double *piece = s_.at(t, c);
                double *packed = w + t * ldw + (c - j0_);
                if (to_w) {
                    copy_entries(packed, piece, c1 - c);
                } else {
                    copy_entries(piece, packed, c1 - c);
                }
            });
        }
    }

    // Columns [c0, c1) of the store take the sums of the terms of columns [0, k) of the store, each
    // times the finished U rows 0 .. k-1 in those columns: piece by piece, in ascending order, the
    // first from +0.0 (with k = 0, the columns are set to +0.0).
    void add_products(size_t k, size_t c0, size_t c1) const {
        s_.each_piece(c0, c1, [&](size_t o, size_t o1) {
            if (k == 0) {
                kernels::multiply_into(rows_, 0, o1 - o, nullptr, 0, nullptr, 0, s_.at(0, o), s_.ld, depth_);
            }
            s_.each_piece(0, k, [&](size_t i, size_t i1) {
                if (i == 0) {
                    kernels::multiply_into(rows_, i1 - i, o1 - o, s_.at(0, i), s_.ld, r_ + i * n_ + o, n_,
                                           s_.at(0, o), s_.ld, depth_);
                } else {
                    kernels::multiply_add(rows_, i1 - i, o1 - o, s_.at(0, i), s_.ld, r_ + i * n_ + o, n_,
                                          s_.at(0, o), s_.ld, depth_);
                }
            });
        });
    }

    size_t n_;
    size_t j0_;
    size_t rows_;
    size_t end_;
    block_store s_;
    const double *a_;
    double *r_;
    kernels::update_depth depth_;
};

// Columns [from, to) of the U part of rows 0 .. rows-1, whose L parts are finished, as are their
// U parts left of `from` (from >= rows): in the result, which is apart from the operand, a group
// of rows at a time.
void extend(size_t n, size_t rows, size_t from, size_t to, const double *a, double *r, kernels::update_depth depth) {
    if (from >= to) {
        return;
    }
    const size_t width = to - from;
    for (size_t g = 0; g < rows; g += kExtendRows) {
        const size_t end = rows - g < kExtendRows ? rows : g + kExtendRows;
        kernels::multiply_into(end - g, g, width, r + g * n, n, r + from, n, r + g * n + from, n, depth);
        // Within the group, kRowMultiple rows at a time: the terms of the group's rows above them
        // in one product, then those among them row by row.
        for (size_t h = g; h < end; h += kRowMultiple) {
            const size_t h1 = end - h < kRowMultiple ? end : h + kRowMultiple;
            kernels::multiply_add(h1 - h, h - g, width, r + h * n + g, n, r + g * n + from, n, r + h * n + from, n,
                                  depth);
            for (size_t t = h; t < h1; ++t) {
                double *row = r + t * n + from;
                for (size_t i = h; i < t; ++i) {
                    kernels::add_scaled_row(width, r[t * n + i], r + i * n + from, row);
                }
                const double *arow = a + t * n + from;
                for (size_t k = 0; k < width; ++k) {
                    row[k] = arow[k] - row[k];
                }
            }
        }
    }
}

// The pieces of `width` columns that hold the uncertain columns [0, j0 + rows) of a block.
size_t spare_pieces(size_t j0, size_t rows, size_t width) { return (j0 + rows + width - 1) / width; }

// Whether the diagonal block of a block of `rows` rows at j0 in pieces of `width` columns needs
// spare room of its own: when it falls across two pieces and does not fit the tile of `entries`.
// It then lies in the `rows` rows below the pieces, in their first `rows` columns.
bool diagonal_in_spare_room(size_t j0, size_t rows, size_t width, size_t entries) {
    return j0 / width != (j0 + rows - 1) / width && rows * rows > entries;
}

// The rows of a block at j0 whose uncertain columns fit in the spare part of the result, when
// the U part of rows 0 .. j0-1 is left for later from column max(k, j0 + rows) on; 0 when no
// block fits there. The first count that fits, trying kSpareRows (or the n - j0 rows left, when
// fewer) and then the multiples of kRowMultiple below it, down to kRowMultiple, then one fewer
// each time: from 96, the counts 96, 90, .., 12, 6, 5, .., 1.
size_t next_spare_rows(size_t rows) {
    return rows > kRowMultiple ? (rows - 1) / kRowMultiple * kRowMultiple : rows - 1;
}

size_t spare_rows(size_t n, size_t j0, size_t k, size_t entries) {
    for (size_t rows = n - j0 < kSpareRows ? n - j0 : kSpareRows; rows > 0;) {
        const size_t from = k > j0 + rows ? k : j0 + rows;
        const size_t width = piece_width(n - from);
        if (width >= kMinPiece) {
            const bool diagonal = diagonal_in_spare_room(j0, rows, width, entries);
            const size_t needed = (spare_pieces(j0, rows, width) + (diagonal ? 1 : 0)) * rows;
            if (needed <= j0 && (!diagonal || width >= rows)) {
                return rows;
            }
        }
        rows = next_spare_rows(rows);
    }
    return 0;
}

// Where the blocks go with the result in place of the operand: in the tile, and each block's U
// part right of it is computed as soon as the block is finished, a chunk of columns at a time in
// the tile.
class in_place {
public:
    in_place(size_t n, double *r, double *w, size_t entries, kernels::update_depth depth)
        : n_(n), r_(r), w_(w), entries_(entries), depth_(depth) {}

    // The rest from row j0 on, row by row (the straightforward factorization).
    int32_t straightforward_from(size_t j0) const { return straightforward::factorize(n_, j0, r_, r_); }
    // The store of the block at j0; false when not one row fits the tile.
    bool place(size_t j0, block_store *s) const {
        const size_t rows = tile_rows(n_, j0, entries_);
        *s = block_store::tile(w_, j0, rows);
        return rows != 0;
    }
    double *diagonal_tile(const block_store &, size_t, size_t *) const { return nullptr; }  // one piece
    size_t right_end() const { return n_; }
    double *right_tile() const { return w_; }
    size_t tile_entries() const { return entries_; }
    void after_zero_divisor(size_t) const {}
    kernels::update_depth depth() const { return depth_; }

private:
    size_t n_;
    double *r_;
    double *w_;
    size_t entries_;
    kernels::update_depth depth_;
};

// Where the blocks go with the result apart from the operand: rows 0 .. j0-1 are finished up to
// column k of their U part, and the rest of their U part is spare room until `extend` computes it.
// A block goes there when more of its rows fit than in the tile (of `entries`).
class apart {
public:
    apart(size_t n, const double *a, double *r, double *w, size_t entries, kernels::update_depth depth)
        : n_(n), a_(a), r_(r), w_(w), entries_(entries), depth_(depth) {}

    // The rest from row j0 on, row by row (the straightforward factorization), after the finished
    // rows' U part.
    int32_t straightforward_from(size_t j0) const {
        extend(n_, j0, k_, n_, a_, r_, depth_);
        return straightforward::factorize(n_, j0, a_, r_);
    }
    bool place(size_t j0, block_store *s) {
        size_t rows = tile_rows(n_, j0, entries_);
        if (j0 == 0 && rows < n_ && rows > kFirstRows) {
            rows = kFirstRows;  // the first block, when it is not the only one
        }
        const size_t spare = spare_rows(n_, j0, k_, entries_);
        *s = block_store::tile(w_, j0, rows);
        if (spare > rows || (j0 == kFirstRows && spare == kFirstRows)) {
            rows = spare;
            const size_t from = k_ > j0 + rows ? k_ : j0 + rows;
            extend(n_, j0, k_, from, a_, r_, depth_);
            k_ = from;
            *s = block_store::spare(r_, n_, k_, rows);
        } else if (rows == 0) {
            return false;
        } else if (k_ < j0 + rows) {
            // Past the middle the spare room only shrinks: the U part of the finished rows is
            // computed to the end at once, wide, and each later block then computes its own.
            const size_t from = 2 * j0 >= n_ ? n_ : j0 + rows;
            extend(n_, j0, k_, from, a_, r_, depth_);
            k_ = from;
        }
        return true;
    }
    // Where a block's diagonal block is gathered when it falls across two pieces, and its row
    // stride: in the tile, free while the block is in spare room, when it fits (rows x rows <=
    // entries); below the pieces otherwise (spare_rows left room for it there).
    double *diagonal_tile(const block_store &s, size_t j0, size_t *ld) const {
        if (!diagonal_in_spare_room(j0, s.rows, s.width, entries_)) {
            *ld = s.rows;
            return w_;
        }
        *ld = s.ld;
        return s.base + spare_pieces(j0, s.rows, s.width) * s.rows * s.ld;
    }
    size_t right_end() const { return k_; }
    double *right_tile() const { return nullptr; }  // in the result itself
    size_t tile_entries() const { return entries_; }
    // The U part of every finished row, the spare room included.
    void after_zero_divisor(size_t finished) const { extend(n_, finished, k_, n_, a_, r_, depth_); }
    kernels::update_depth depth() const { return depth_; }

private:
    size_t n_;
    const double *a_;
    double *r_;
    double *w_;
    size_t entries_;
    kernels::update_depth depth_;
    size_t k_ = 0;
};

// The skeleton of both: block after block, its L part, its diagonal block, then its U part right
// of it up to where the placement says, until a zero divisor stops the rows.
template <class placement>
int32_t factorize_blocks(size_t n, const double *a, double *r, placement &where) {
    for (size_t j0 = 0; j0 < n;) {
        if (j0 >= 1 && is_zero(r[(j0 - 1) * n + j0 - 1])) {
            return where.straightforward_from(j0);  // stops in row j0
        }
        block_store s{};
        if (!where.place(j0, &s)) {
            return where.straightforward_from(j0);  // not one row fits the tile
        }
        const size_t rows = s.rows;
        const row_block b(n, j0, s, a, r, where.depth());
        b.left_part();
        size_t ldw = 0;
        double *diagonal_tile = where.diagonal_tile(s, j0, &ldw);
        const size_t finished = b.diagonal_part(diagonal_tile, ldw);
        for (size_t t = 0; t < finished; ++t) {
            b.store(t, j0 + rows);
        }
        if (finished < rows) {
            // Row j0 + finished stops before its column j0 + finished - 1; the finished rows (at
            // least the first: its divisors were all checked) get their U part, which that row
            // has left by then.
            b.store(finished, j0 + finished - 1);
            b.right_part(finished, j0 + rows, where.right_end(), where.right_tile(), where.tile_entries());
            where.after_zero_divisor(j0 + finished);
            return MATRIX_ZERO_DIVISOR;
        }
        b.right_part(rows, j0 + rows, where.right_end(), where.right_tile(), where.tile_entries());
        j0 += rows;
    }
    return MATRIX_OK;
}

// In place with a tile of kEntries, a frame of its own.
template <size_t kEntries>
__attribute__((noinline)) int32_t factorize_in_place(size_t n, double *r, kernels::update_depth depth) {
    alignas(64) double w[kEntries];
    in_place where(n, r, w, kEntries, depth);
    return factorize_blocks(n, r, r, where);
}

// Apart from the operand, with a tile of kEntries, a frame of its own.
template <size_t kEntries>
__attribute__((noinline)) int32_t factorize_apart(size_t n, const double *a, double *r, kernels::update_depth depth) {
    alignas(64) double w[kEntries];
    apart where(n, a, r, w, kEntries, depth);
    return factorize_blocks(n, a, r, where);
}

// The updates take a product's packed block (deep) where the room beyond the budget holds it
// besides `area` bytes of tile there.
kernels::update_depth depth_beside(size_t area, size_t room) {
    return room >= area + levels::shapes::kKernelStackBytes ? kernels::update_depth::deep
                                                            : kernels::update_depth::within_budget;
}

}  // namespace

// The ample tile takes all the room a call may have beyond its budget; the roomy one leaves
// room for deep updates beside it where the thread has enough.
int32_t factorize(size_t n, const double *a, double *r) {
    if (a == r) {
        const size_t room = n >= kRoomyFrom ? work_area_limit() : 0;
        if (room >= kAmpleTileEntries * sizeof(double)) {
            return factorize_in_place<kAmpleTileEntries>(n, r, kernels::update_depth::within_budget);
        }
        if (room >= kRoomyTileEntries * sizeof(double)) {
            return factorize_in_place<kRoomyTileEntries>(n, r, depth_beside(kRoomyTileEntries * sizeof(double), room));
        }
        return factorize_in_place<kTileEntries>(n, r, kernels::update_depth::within_budget);
    }
    // Apart, most blocks lie in the result's spare room and the tile takes only the first and the
    // last ones, where the spare room is narrow: the roomy tile holds the last rows in a few
    // blocks, each of which streams every finished row above it once (docs/performance.md).
    const size_t room = n >= kRoomyFrom ? work_area_limit() : 0;
    if (room >= kRoomyTileEntries * sizeof(double)) {
        return factorize_apart<kRoomyTileEntries>(n, a, r, depth_beside(kRoomyTileEntries * sizeof(double), room));
    }
    return factorize_apart<kTileEntries>(n, a, r, depth_beside(0, room));
}

}  // namespace fast
DORVANE_NAMESPACE_END
