// SPDX-License-Identifier: MIT
// The back substitution of one level (solve_upper), written once over that level's vector
// operations. Included inside the anonymous namespace of the level's source file, which defines:
//   vec, kLanes, load(p), store(p, v), splat(x), vadd, vsub, vmul, vdiv (as for
//   elimination_body.h);
//   kStripVectors: the vectors of one strip of columns.
// The columns that fill no vector run the portable loops (portable::solve_upper, levels.h).

// The columns of x are independent problems: a strip of kLanes * A columns runs as A vectors, each
// lane one column with its own running sum, so that every sum is the same chain of rounded
// operations, in the same order, as in the portable loops. A independent chains hide the latency
// of the additions; the strip of x stays in the cache while the rows of u stream past it. Rows
// from `split` on are read from their staged copies in y (solve_upper in kernel_list.h).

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
