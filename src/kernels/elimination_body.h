// SPDX-License-Identifier: MIT
// The elimination and factorization kernels of one level (a step of elimination, factors and
// residues, the factorization's forward step), written once over that level's vector operations.
// Included inside the anonymous namespace of the level's source file, after elementwise_body.h
// (add_scaled_row), in a level that defines:
//   vec, kLanes, load(p), store(p, v), load_part(p, count), store_part(p, v, count) (the first
//   count < kLanes lanes; the others read as zero and are not written), splat(x), vadd, vsub,
//   vmul, vdiv, vneg (the sign flipped, as the unary minus).
// Each element gets exactly the rounded operations of the straightforward loops, with the same
// operands in the same order; vectors only hold independent elements.

// One step of elimination: each row's factor from its column 0, then the row combined with the
// pivot row from column 0 on, or from column 1 on when its column 0 keeps its value or takes the
// factor.
void eliminate_below(size_t rows, size_t width, double p, const double *pivot, double *below, size_t ld,
                     first_column first, size_t *largest) {
    const size_t skip = first == first_column::combined ? 0 : 1;
    const bool store_factor = first == first_column::factor;
    if (store_factor && width == 1) {
        for (size_t t = 0; t < rows; ++t) {
            below[t * ld] = -(below[t * ld] / p);
        }
        return;
    }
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
        if (store_factor) {
            row[0] = factor;
        }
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

// The factorization's forward step on a chunk of columns, row by row (chunks wider than
// kDivideColumns, and the rows of a last group, which the lanes would not fill): within a row
// each quotient waits for the update before it (a chain of about 30 cycles per element), so a
// group of rows advances together, one column at a time, their chains overlapping.
constexpr size_t kDivideGroup = 8;

void divide_rows_by_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu,
                         double *x, size_t ldx) {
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

// The same across the lanes: kDivideLanes groups of kLanes rows, each lane one row, their
// columns gathered into `cols` (column i of group g at cols[(i * kDivideLanes + g) * kLanes]).
// One quotient vector then serves kLanes rows, and the groups' chains overlap: each element gets
// the quotient (a - x) / u(i, i) and the updates x + u(i, j) * quotient of the straightforward loops,
// with the same operands in the same order. Two groups in lanes ran faster than rows one after
// another, and than one group or four (docs/performance.md).
constexpr size_t kDivideColumns = 32;
constexpr size_t kDivideLanes = 2;

void divide_rows(size_t rows, size_t count, const double *a, size_t lda, const double *u, size_t ldu, double *x,
                 size_t ldx) {
    constexpr size_t kRowsAtOnce = kDivideLanes * kLanes;
    const size_t gathered = count <= kDivideColumns ? rows / kRowsAtOnce * kRowsAtOnce : 0;
    alignas(64) double cols[kDivideColumns * kRowsAtOnce];
    alignas(64) double from[kDivideColumns * kRowsAtOnce];
    for (size_t t0 = 0; t0 < gathered; t0 += kRowsAtOnce) {
        for (size_t r = 0; r < kRowsAtOnce; ++r) {
            const double *xr = x + (t0 + r) * ldx;
            const double *ar = a + (t0 + r) * lda;
            for (size_t i = 0; i < count; ++i) {
                cols[i * kRowsAtOnce + r] = xr[i];
                from[i * kRowsAtOnce + r] = ar[i];
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const double *urow = u + i * ldu;
            const vec d = splat(urow[i]);
            vec q[kDivideLanes];
            for (size_t g = 0; g < kDivideLanes; ++g) {
                double *c = &cols[(i * kDivideLanes + g) * kLanes];
                q[g] = vdiv(vsub(load(&from[(i * kDivideLanes + g) * kLanes]), load(c)), d);
                store(c, q[g]);
            }
            for (size_t j = i + 1; j < count; ++j) {
                const vec uij = splat(urow[j]);
                for (size_t g = 0; g < kDivideLanes; ++g) {
                    double *c = &cols[(j * kDivideLanes + g) * kLanes];
                    store(c, vadd(load(c), vmul(uij, q[g])));
                }
            }
        }
        for (size_t r = 0; r < kRowsAtOnce; ++r) {
            double *xr = x + (t0 + r) * ldx;
            for (size_t i = 0; i < count; ++i) {
                xr[i] = cols[i * kRowsAtOnce + r];
            }
        }
    }
    if (gathered < rows) {
        divide_rows_by_rows(rows - gathered, count, a + gathered * lda, lda, u, ldu, x + gathered * ldx, ldx);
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
