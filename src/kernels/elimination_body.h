// SPDX-License-Identifier: MIT
// The elimination and back-substitution kernels of one level, written once over that level's
// vector operations. Included inside the anonymous namespace of the level's source file, which
// defines:
//   vec, kLanes, load(p), store(p, v), load_part(p, count), store_part(p, v, count) (the first
//   count < kLanes lanes; the others read as zero and are not written), splat(x), vadd, vsub,
//   vmul, vdiv, vneg (the sign flipped, as the unary minus);
//   kStripVectors: the vectors of one strip of columns in the back substitution.
// Each element gets exactly the rounded operations of the portable loops, with the same
// operands in the same order; vectors only hold independent elements.

// One step of elimination: each row's factor from its column 0, then the row combined with the
// pivot row from column 0 on, or from column 1 on when its column 0 is kept.
void eliminate_below(size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                     bool keep_first, size_t *largest) {
    const size_t skip = keep_first ? 1 : 0;
    if (width <= skip || rows == 0) {
        return;
    }
    const size_t count = width - skip;
    const double *src = pivot + skip;
    // The first vector of each row's update, read before the row above is stored: rows may lie
    // closer together than a vector (a strip staged row after row), and a load behind a partial
    // store that may cover it waits until that store is done.
    const size_t head = count < kLanes ? count : kLanes;
    const auto load_head = [head](const double *x) { return head < kLanes ? load_part(x, head) : load(x); };
    const vec src_head = load_head(src);
    double best = 0.0;
    // Column 1 is read only for the pivot search (a row may end at column 0).
    double x0 = below[0];
    double x1 = largest != nullptr ? below[1] : 0.0;
    vec dst_head = load_head(below + skip);
    for (size_t t = 0; t < rows; ++t) {
        double *row = &below[t * ld];
        const double factor = -(x0 / p);
        const vec f = splat(factor);
        const vec updated = vadd(dst_head, vmul(src_head, f));
        // The next step's pivot search, on the row's new column 1, while the row is in the cache:
        // the new value computed once more as a scalar, the same rounded product and sum as its
        // lane below.
        if (largest != nullptr) {
            const double next = magnitude(x1 + pivot[1] * factor);
            if (t == 0 || next > best) {
                best = next;
                *largest = t;
            }
        }
        if (t + 1 < rows) {
            const double *following = row + ld;
            x0 = following[0];
            x1 = largest != nullptr ? following[1] : 0.0;
            dst_head = load_head(following + skip);
        }
        double *dst = row + skip;
        if (head < kLanes) {
            store_part(dst, updated, head);
        } else {
            store(dst, updated);
        }
        size_t j = head;
        for (; j + kLanes <= count; j += kLanes) {
            store(dst + j, vadd(load(dst + j), vmul(load(src + j), f)));
        }
        if (j < count) {
            store_part(dst + j, vadd(load_part(dst + j, count - j), vmul(load_part(src + j, count - j), f)),
                       count - j);
        }
    }
}

// Factors and residues of one row over a run of steps.
void factors_and_residues(size_t count, const double *pivots, double *x, double *f) {
    size_t s = 0;
    for (; s + kLanes <= count; s += kLanes) {
        const vec p = load(pivots + s);
        const vec xs = load(x + s);
        const vec fs = vneg(vdiv(xs, p));
        store(f + s, fs);
        store(x + s, vadd(xs, vmul(p, fs)));
    }
    if (s < count) {
        const size_t rest = count - s;
        const vec p = load_part(pivots + s, rest);
        const vec xs = load_part(x + s, rest);
        const vec fs = vneg(vdiv(xs, p));
        store_part(f + s, fs, rest);
        store_part(x + s, vadd(xs, vmul(p, fs)), rest);
    }
}

// The factorization's forward step on a chunk of columns. Within a row each quotient waits for
// the update before it (a chain of about 30 cycles per element), so a group of rows advances
// together, one column at a time: the rows' chains overlap (8 rows ran 11 % faster than one at
// n = 1024, 17 % at 512; 4 and 16 the same as 8).
constexpr size_t kDivideGroup = 8;

void divide_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x,
                 size_t ldx) {
    for (size_t t0 = 0; t0 < rows; t0 += kDivideGroup) {
        const size_t t1 = rows - t0 < kDivideGroup ? rows : t0 + kDivideGroup;
        for (size_t i = 0; i < count; ++i) {
            const double *urow = u + i * ldu;
            for (size_t t = t0; t < t1; ++t) {
                double *row = x + t * ldx;
                row[i] = (a[t * lda + i] - row[i]) / urow[i];
                add_scaled_row(count - i - 1, row[i], urow + i + 1, row + i + 1);
            }
        }
    }
}

// Factors of one row over a run of steps.
void row_factors(size_t count, const double *pivots, const double *x, double *f) {
    size_t s = 0;
    for (; s + kLanes <= count; s += kLanes) {
        store(f + s, vneg(vdiv(load(x + s), load(pivots + s))));
    }
    if (s < count) {
        store_part(f + s, vneg(vdiv(load_part(x + s, count - s), load_part(pivots + s, count - s))), count - s);
    }
}

// Back substitution: the columns of x are independent problems: a strip of kLanes * A columns runs as A vectors,
// each lane one column with its own running sum, so that every sum is the same chain of rounded
// operations, in the same order, as in the portable loops. A independent chains hide the latency
// of the additions; the strip of x stays in the cache while the rows of u stream past it. Rows
// from `split` on are read from their staged copies in y (solve_upper in kernels.h).

// Rows of x asked of the cache ahead of their turn, for a strip of A vectors: about 32 vector
// steps ahead, the latency of the second-level cache and more.
template <size_t A>
constexpr size_t solve_ahead() {
    return 32 / A + 1;
}
constexpr size_t kLineVectors = kLanes >= 8 ? 1 : 8 / kLanes;  // vectors per 64-byte line

// sum[v] = u(i, j) * x(j, v) + sum[v] for j = from .. to-1 ascending, row j of x at
// rows + (j - from) * ld, u(i, j) at row[j].
template <size_t A>
inline void solve_terms(vec *sum, const double *row, size_t from, size_t to, const double *rows, size_t ld) {
    for (size_t j = from; j < to; ++j, rows += ld) {
        const vec uij = splat(row[j]);
        // The rows lie a whole row of x (or of y) apart; the hardware fetches none of them ahead
        // in time, so each of the row's lines is asked for solve_ahead<A>() rows early (a prefetch
        // never faults, past the last row included).
        for (size_t v = 0; v < A; v += kLineVectors) {
            __builtin_prefetch(rows + solve_ahead<A>() * ld + v * kLanes);
        }
        for (size_t v = 0; v < A; ++v) {
            sum[v] = vadd(vmul(uij, load(rows + v * kLanes)), sum[v]);
        }
    }
}

template <size_t A>
inline void solve_strip(size_t n, const double *u, size_t ldu, double *x, size_t ldx, size_t split, double *y,
                        size_t ldy) {
    for (size_t j = split; j < n; ++j) {
        for (size_t v = 0; v < A; ++v) {
            store(&y[(j - split) * ldy + v * kLanes], load(&x[j * ldx + v * kLanes]));
        }
    }
    for (size_t i = n; i-- > 0;) {
        vec sum[A];
        for (size_t v = 0; v < A; ++v) {
            sum[v] = splat(0.0);
        }
        const double *row = &u[i * ldu];
        // The terms in ascending j: rows i+1 .. split-1 from x, then rows from split on from y.
        if (i + 1 < split) {
            solve_terms<A>(sum, row, i + 1, split, &x[(i + 1) * ldx], ldx);
        }
        const size_t staged = i + 1 > split ? i + 1 : split;
        if (staged < n) {
            solve_terms<A>(sum, row, staged, n, &y[(staged - split) * ldy], ldy);
        }
        const vec d = splat(row[i]);
        double *xi = &x[i * ldx];
        for (size_t v = 0; v < A; ++v) {
            const vec solved = vdiv(vsub(load(xi + v * kLanes), sum[v]), d);
            store(xi + v * kLanes, solved);
            if (i >= split) {
                store(&y[(i - split) * ldy + v * kLanes], solved);
            }
        }
    }
}

// Strips of kStripVectors vectors, then of fewer for what is left, down to single columns; each
// strip stages its own columns of y.
void solve_upper(size_t n, size_t p, const double *u, size_t ldu, double *x, size_t ldx, size_t split, double *y,
                 size_t ldy) {
    if (split > n) {
        split = n;
    }
    // y's columns from c on (y is not used, and may be null, when nothing is staged).
    const auto y_at = [&](size_t c) { return split < n ? y + c : y; };
    size_t c = 0;
    for (; c + kStripVectors * kLanes <= p; c += kStripVectors * kLanes) {
        solve_strip<kStripVectors>(n, u, ldu, x + c, ldx, split, y_at(c), ldy);
    }
    if constexpr (kStripVectors > 8) {
        if (c + 8 * kLanes <= p) {
            solve_strip<8>(n, u, ldu, x + c, ldx, split, y_at(c), ldy);
            c += 8 * kLanes;
        }
    }
    if constexpr (kStripVectors > 4) {
        if (c + 4 * kLanes <= p) {
            solve_strip<4>(n, u, ldu, x + c, ldx, split, y_at(c), ldy);
            c += 4 * kLanes;
        }
    }
    if (c + 2 * kLanes <= p) {
        solve_strip<2>(n, u, ldu, x + c, ldx, split, y_at(c), ldy);
        c += 2 * kLanes;
    }
    if (c + kLanes <= p) {
        solve_strip<1>(n, u, ldu, x + c, ldx, split, y_at(c), ldy);
        c += kLanes;
    }
    if (c < p) {
        portable::solve_upper(n, p - c, u, ldu, x + c, ldx, split, y_at(c), ldy);
    }
}
