// SPDX-License-Identifier: MIT
// The back substitution of one level (solve_upper), written once over that level's vector
// operations. Included inside the anonymous namespace of the level's source file, which defines:
//   vec, kLanes, load(p), store(p, v), splat(x), vadd, vsub, vmul, vdiv (as for
//   elimination_body.h);
//   kStripVectors: the vectors of one strip of columns.
// The columns that fill no vector run the straightforward loops (straightforward::solve_upper,
// contract.h).

// The columns of x are independent problems: a strip of kLanes * A columns runs as A vectors, each
// lane one column with its own running sum, so that every sum is the same chain of rounded
// operations, in the same order, as in the straightforward loops. A independent chains hide the latency
// of the additions; the strip of x stays in the cache while the rows of u stream past it. Rows
// from `split` on are read from their staged copies in y, the strip's rows end to end
// (solve_upper in kernel_list.h): the hardware streams them in ahead of the sums. Read a row of x
// apart instead, each row a page of its own, they came far slower (docs/performance.md).

// sum[v] = u(i, j) * x(j, v) + sum[v] for j = from .. to-1 ascending, row j of x at
// rows + (j - from) * ld, u(i, j) at row[j].
template <size_t A>
inline void solve_terms(vec *sum, const double *row, size_t from, size_t to, const double *rows, size_t ld) {
    for (size_t j = from; j < to; ++j, rows += ld) {
        const vec uij = splat(row[j]);
        for (size_t v = 0; v < A; ++v) {
            sum[v] = vadd(vmul(uij, load(rows + v * kLanes)), sum[v]);
        }
    }
}

// The same over the staged rows, which the hardware brings from the second-level cache too late
// for this loop: each term asks for the lines of the row kAheadRows below it, and for the entry
// of the next row of u in the same column (that row's first lines would otherwise come from the
// third level at the start of its pass, where no stream has been seen). Neither request changes a
// value, and a request past the end of a buffer never faults.
constexpr size_t kAheadRows = 8;
constexpr size_t kLineVectors = 64 / (kLanes * sizeof(double)) > 0 ? 64 / (kLanes * sizeof(double)) : 1;

template <size_t A>
inline void solve_staged_terms(vec *sum, const double *row, size_t from, size_t to, const double *rows,
                               const double *next_row) {
    constexpr size_t w = A * kLanes;
    for (size_t j = from; j < to; ++j, rows += w) {
        __builtin_prefetch(next_row + j, 0, 3);
        if (j + kAheadRows < to) {
            for (size_t v = 0; v < A; v += kLineVectors) {
                __builtin_prefetch(rows + kAheadRows * w + v * kLanes, 0, 0);
            }
        }
        const vec uij = splat(row[j]);
        for (size_t v = 0; v < A; ++v) {
            sum[v] = vadd(vmul(uij, load(rows + v * kLanes)), sum[v]);
        }
    }
}

template <size_t A>
inline void solve_strip(size_t n, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                        double *y) {
    constexpr size_t w = A * kLanes;  // the staged rows' stride
    for (size_t j = split; j < n; ++j) {
        for (size_t v = 0; v < A; ++v) {
            store(&y[(j - split) * w + v * kLanes], load(&x[j * ldx + v * kLanes]));
        }
    }
    for (size_t i = n; i-- > 0;) {
        vec sum[A];
        for (size_t v = 0; v < A; ++v) {
            sum[v] = splat(0.0);
        }
        const double *row = triangle_row(u, ldu, packed, i);
        // The terms in ascending j: rows i+1 .. split-1 from x, then rows from split on from y.
        if (i + 1 < split) {
            solve_terms<A>(sum, row, i + 1, split, &x[(i + 1) * ldx], ldx);
        }
        const size_t staged = i + 1 > split ? i + 1 : split;
        if (staged < n) {
            solve_staged_terms<A>(sum, row, staged, n, &y[(staged - split) * w],
                                  i > 0 ? triangle_row(u, ldu, packed, i - 1) : row);
        }
        const vec d = splat(row[i]);
        double *xi = &x[i * ldx];
        for (size_t v = 0; v < A; ++v) {
            const vec solved = vdiv(vsub(load(xi + v * kLanes), sum[v]), d);
            store(xi + v * kLanes, solved);
            if (i >= split) {
                store(&y[(i - split) * w + v * kLanes], solved);
            }
        }
    }
}

// Strips of A vectors from column c on while they fill the columns; the column after them.
template <size_t A>
size_t solve_strips(size_t c, size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx,
                    size_t split, double *y) {
    for (; c + A * kLanes <= p; c += A * kLanes) {
        solve_strip<A>(n, u, ldu, packed, x + c, ldx, split, y);
    }
    return c;
}

// Whether a strip of A vectors keeps its n rows within three quarters of the second-level cache,
// beside the rows of u that stream past it.
template <size_t A>
bool strip_fits(size_t n, const caches &machine) {
    return n * A * kLanes * sizeof(double) <= machine.second.bytes / 4 * 3;
}

// Strips of the widest width up to kStripVectors vectors whose rows stay in the second-level
// cache (at least 4 vectors: narrower strips were no faster), then of fewer for what is left, down
// to single columns; each strip stages its rows in y, one strip after another. The widest strip
// whose rows the second-level cache keeps reads them fastest (docs/performance.md).
void solve_upper(size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                 double *y, cache_source source) {
    static_assert(kStripVectors * kLanes <= kSolveStripColumns, "a strip's staged rows fit the room in y");
    if (split > n) {
        split = n;
    }
    size_t c = 0;
    if constexpr (kStripVectors > 6) {
        const caches machine = source();
        if (strip_fits<kStripVectors>(n, machine)) {
            c = solve_strips<kStripVectors>(c, n, p, u, ldu, packed, x, ldx, split, y);
        } else if (strip_fits<6>(n, machine)) {
            c = solve_strips<6>(c, n, p, u, ldu, packed, x, ldx, split, y);
        } else {
            c = solve_strips<4>(c, n, p, u, ldu, packed, x, ldx, split, y);
        }
    } else {
        c = solve_strips<kStripVectors>(c, n, p, u, ldu, packed, x, ldx, split, y);
    }
    if constexpr (kStripVectors > 4) {
        if (c + 4 * kLanes <= p) {
            solve_strip<4>(n, u, ldu, packed, x + c, ldx, split, y);
            c += 4 * kLanes;
        }
    }
    if (c + 2 * kLanes <= p) {
        solve_strip<2>(n, u, ldu, packed, x + c, ldx, split, y);
        c += 2 * kLanes;
    }
    if (c + kLanes <= p) {
        solve_strip<1>(n, u, ldu, packed, x + c, ldx, split, y);
        c += kLanes;
    }
    if (c < p) {
        straightforward::solve_upper(n, p - c, u, ldu, packed, x + c, ldx, split, y);
    }
}
