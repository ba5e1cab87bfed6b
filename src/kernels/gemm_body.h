// SPDX-License-Identifier: MIT
// The product kernels of one level, written once over that level's vector operations. Included
// inside the anonymous namespace of the level's source file, which defines:
//   vec, kLanes, load(p), store(p, v), load_part(p, count), store_part(p, v, count) (the first
//   count < kLanes lanes; the others read as zero and are not written), splat(x), zero(),
//   vadd, vmul, and, when it defines DORVANE_GEMM_OWN_PRODUCTS, products<count>(x, row,
//   product): product[v] = *x times row[v] for v < count, one rounded multiply per lane (the
//   version below otherwise); when it defines DORVANE_GEMM_OWN_FULL_TILE,
//   own_full_tile<from_zero>, the full kRows x kVectors tile with the signature of tile_fn and
//   the same operations as tile<kRows, kVectors, false, from_zero>;
//   kRows, kVectors: the register tile, kRows rows by kVectors vectors of kLanes columns;
//   kNarrowRows: the rows of the tiles of products narrower than kVectors vectors;
//   kDepth, kWidth: the largest block of b packed for the large products, kDepth rows by kWidth
//   columns (a multiple of kVectors * kLanes), on the stack; kCacheLeft: the bytes of the
//   first-level cache left to the rows of a and the tiles of c, so that a block of
//   block_depth() rows, the first-level cache less kCacheLeft, stays there while kHeight rows
//   of a pass by it; kProductDepth >= kDepth: the largest block of b of a product from scratch
//   (multiply), whose callers hold no other large stack area; kHeight: the rows of c whose kWidth
//   columns (a strip of c) stay in the second-level cache while every block of k passes.
//
// Every element c(i, j) is one running sum, held in a vector lane while a tile is computed:
// c(i, j) = c(i, j) + a(i, k) * b(k, j) for k ascending, the product rounded, then the sum
// rounded, never fused. Between blocks of k the sum is stored in c as a double, which keeps it
// exactly; a product from scratch starts the first block from +0.0 instead of loading c.

constexpr size_t kTileWidth = kVectors * kLanes;

#if !defined(DORVANE_GEMM_OWN_PRODUCTS)
template <size_t count>
inline void products(const double *x, const vec *row, vec *product) {
    const vec scalar = splat(*x);
    for (size_t v = 0; v < count; ++v) {
        product[v] = vmul(scalar, row[v]);
    }
}
#endif

// f(i) for each constant index i = I .. N-1 in turn, written out: the tile below indexes its sums
// only by such constants, so that the compiler keeps every sum in a register. (Indexed by loop
// counters, GCC kept the sums in a stack array as well, zeroed it on entry and stored every sum
// to it at every step of k.)
template <size_t I>
struct index_constant {
    constexpr operator size_t() const { return I; }
};

template <size_t N, size_t I = 0, typename F>
__attribute__((always_inline)) inline void unrolled(F &&f) {
    if constexpr (I < N) {
        f(index_constant<I>{});
        unrolled<N, I + 1>(f);
    }
}

// One tile of `rows` <= kRows rows and `vectors` <= kVectors vectors, the last vector holding
// `last` lanes (all kLanes when full), over kc steps of k.
template <size_t rows, size_t vectors, bool partial, bool from_zero>
void tile(size_t kc, const double *a, size_t lda, const double *b, size_t ldb, double *c, size_t ldc,
          size_t last) {
    vec sum[rows][vectors];
    unrolled<rows>([&](auto r) __attribute__((always_inline)) {
        unrolled<vectors>([&](auto v) __attribute__((always_inline)) {
            if (from_zero) {
                sum[r][v] = zero();
            } else if (partial && v == vectors - 1) {
                sum[r][v] = load_part(c + r * ldc + v * kLanes, last);
            } else {
                sum[r][v] = load(c + r * ldc + v * kLanes);
            }
        });
    });
#pragma GCC unroll 4
    for (size_t k = 0; k < kc; ++k) {
        vec row[vectors];
        unrolled<vectors>([&](auto v) __attribute__((always_inline)) {
            row[v] = partial && v == vectors - 1 ? load_part(b + k * ldb + v * kLanes, last)
                                                 : load(b + k * ldb + v * kLanes);
        });
        unrolled<rows>([&](auto r) __attribute__((always_inline)) {
            vec product[vectors];
            products<vectors>(a + r * lda + k, row, product);
            unrolled<vectors>([&](auto v) __attribute__((always_inline)) { sum[r][v] = vadd(sum[r][v], product[v]); });
        });
    }
    unrolled<rows>([&](auto r) __attribute__((always_inline)) {
        unrolled<vectors>([&](auto v) __attribute__((always_inline)) {
            if (partial && v == vectors - 1) {
                store_part(c + r * ldc + v * kLanes, sum[r][v], last);
            } else {
                store(c + r * ldc + v * kLanes, sum[r][v]);
            }
        });
    });
}

using tile_fn = void (*)(size_t, const double *, size_t, const double *, size_t, double *, size_t, size_t);

template <size_t rows, size_t vectors>
tile_fn pick_partial(bool partial, bool from_zero) {
    if (from_zero) {
        return partial ? &tile<rows, vectors, true, true> : &tile<rows, vectors, false, true>;
    }
    return partial ? &tile<rows, vectors, true, false> : &tile<rows, vectors, false, false>;
}

template <size_t rows, size_t vectors>
tile_fn pick_vectors(size_t count, bool partial, bool from_zero) {
    if constexpr (vectors > 1) {
        if (count < vectors) {
            return pick_vectors<rows, vectors - 1>(count, partial, from_zero);
        }
    }
    (void)count;
    return pick_partial<rows, vectors>(partial, from_zero);
}

template <size_t rows>
tile_fn pick_tile(size_t row_count, size_t vector_count, bool partial, bool from_zero) {
    if constexpr (rows > 1) {
        if (row_count < rows) {
            return pick_tile<rows - 1>(row_count, vector_count, partial, from_zero);
        }
    }
    (void)row_count;
    return pick_vectors<rows, kVectors>(vector_count, partial, from_zero);
}

// The tiles of a block of columns [0, p) of c, all rows, k over [0, kc).
inline void tiles(size_t m, size_t kc, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                  double *c, size_t ldc, bool from_zero) {
    const size_t full_tiles = p / kTileWidth;
    const size_t rest = p - full_tiles * kTileWidth;
    const size_t rest_vectors = (rest + kLanes - 1) / kLanes;
    const size_t rest_last = rest - (rest_vectors - 1) * kLanes;
    if (full_tiles == 0 && kNarrowRows != kRows) {
        // Narrower than one tile: taller tiles keep as many sums in registers.
        for (size_t i = 0; i < m; i += kNarrowRows) {
            const size_t rows = m - i < kNarrowRows ? m - i : kNarrowRows;
            const tile_fn edge = pick_tile<kNarrowRows>(rows, rest_vectors, rest_last != kLanes, from_zero);
            edge(kc, a + i * lda, lda, b, ldb, c + i * ldc, ldc, rest_last);
        }
        return;
    }
#if defined(DORVANE_GEMM_OWN_FULL_TILE)
    const tile_fn full = from_zero ? &own_full_tile<true> : &own_full_tile<false>;
#else
    const tile_fn full = pick_tile<kRows>(kRows, kVectors, false, from_zero);
#endif
    for (size_t i = 0; i < m; i += kRows) {
        const size_t rows = m - i < kRows ? m - i : kRows;
        const tile_fn body = rows == kRows ? full : pick_tile<kRows>(rows, kVectors, false, from_zero);
        for (size_t t = 0; t < full_tiles; ++t) {
            body(kc, a + i * lda, lda, b + t * kTileWidth, ldb, c + i * ldc + t * kTileWidth, ldc, kLanes);
        }
        if (rest != 0) {
            const tile_fn edge = pick_tile<kRows>(rows, rest_vectors, rest_last != kLanes, from_zero);
            const size_t j = full_tiles * kTileWidth;
            edge(kc, a + i * lda, lda, b + j, ldb, c + i * ldc + j, ldc, rest_last);
        }
    }
}

// Copies b's rows [0, kc) and columns [0, width) into `packed` with row stride kWidth, the
// columns from `width` up to the next whole vector zero (they only feed lanes never stored).
inline void pack(size_t kc, size_t width, const double *b, size_t ldb, double *packed) {
    for (size_t k = 0; k < kc; ++k) {
        const double *from = b + k * ldb;
        double *to = packed + k * kWidth;
        size_t j = 0;
        for (; j + kLanes <= width; j += kLanes) {
            store(to + j, load(from + j));
        }
        if (j < width) {
            store(to + j, load_part(from + j, width - j));
        }
    }
}

// Products whose b does not fit the first-level cache are computed block by block: a strip of
// c, kHeight rows by kWidth columns, stays in the second-level cache while the blocks of k pass
// in ascending order; for each, `depth` rows by kWidth columns of b are packed contiguously (their
// rows then share no cache sets, whatever the stride of b) and stay close to the core while the
// tiles of the strip's rows take them, the rows of a streaming past. The order of k within each
// element is unchanged: blocks of k run in ascending order, each continuing the sums the previous
// one stored. Every block of b is packed once per strip of kHeight rows. Only the blocking
// depends on the depth: every element's sum runs in ascending k whatever the blocks.
//
// The depth of an update (multiply_add, called by the eliminations and factorizations beside
// their own stack areas): as many rows as the first-level cache holds besides kCacheLeft bytes,
// a multiple of 8, at least 16 and at most kDepth.
inline size_t block_depth() {
    const size_t cache = first_level_cache().bytes;
    const size_t rows = cache > kCacheLeft ? (cache - kCacheLeft) / (kWidth * sizeof(double)) / 8 * 8 : 0;
    return rows < 16 ? 16 : rows > kDepth ? kDepth : rows;
}

// The depth of a product from scratch (multiply): a block of a sixteenth of the second-level
// cache, at most kProductDepth rows and never fewer than an update's. Each tile then keeps its
// sums in registers over more steps of k between loading and storing its part of c; the block
// streams from the second-level cache in order, which the hardware fetches ahead. (256 rows, 64
// KiB, against 128: docs/performance.md.)
inline size_t product_depth() {
    const size_t rows = second_level_cache().bytes / 16 / (kWidth * sizeof(double)) / 8 * 8;
    const size_t least = block_depth();
    return rows < least ? least : rows > kProductDepth ? kProductDepth : rows;
}

// The blocks of a product that packs b, its block on this frame alone: a small product, which
// reads b where it is, does not reserve (and probe, page by page) the block's stack.
template <size_t max_depth>
__attribute__((noinline)) void blocks(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b,
                                      size_t ldb, double *c, size_t ldc, bool from_zero, size_t depth) {
    unsigned char storage[max_depth * kWidth * sizeof(double) + 64];
    double *packed = reinterpret_cast<double *>((reinterpret_cast<uintptr_t>(storage) + 63) & ~uintptr_t(63));
    for (size_t i0 = 0; i0 < m; i0 += kHeight) {
        const size_t mc = m - i0 < kHeight ? m - i0 : kHeight;
        for (size_t j0 = 0; j0 < p; j0 += kWidth) {
            const size_t width = p - j0 < kWidth ? p - j0 : kWidth;
            for (size_t k0 = 0; k0 < n; k0 += depth) {
                const size_t kc = n - k0 < depth ? n - k0 : depth;
                pack(kc, width, b + k0 * ldb + j0, ldb, packed);
                tiles(mc, kc, width, a + i0 * lda + k0, lda, packed, kWidth, c + i0 * ldc + j0, ldc,
                      from_zero && k0 == 0);
            }
        }
    }
}

// Products whose b has at most this many entries read b where it is: 64 x 64 doubles, 32 KiB, stay in a first-level cache of the size the library assumes where the CPU says
// nothing (kernels::kDefaultCaches), so a packed copy would only add its own pass over b.
constexpr size_t kDirectEntries = 64 * 64;

// A product with blocks of at most max_depth rows of b, `depth_rule()` of them.
template <size_t max_depth, size_t (*depth_rule)()>
void packed_product(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                    double *c, size_t ldc, bool from_zero) {
    // A packed block pays only when several tiles of rows take it: fewer than two tiles of rows
    // read b where it is, when a tile's row of b fills at least a cache line (narrower tiles
    // would fetch each line of b once per tile).
    const bool direct = n * p <= kDirectEntries || p < kTileWidth || (m < 2 * kRows && kTileWidth * sizeof(double) >= 64);
    if (direct) {
        tiles(m, n, p, a, lda, b, ldb, c, ldc, from_zero);
    } else {
        blocks<max_depth>(m, n, p, a, lda, b, ldb, c, ldc, from_zero, depth_rule());
    }
}

void multiply(size_t m, size_t n, size_t p, const double *a, const double *b, double *c) {
    packed_product<kProductDepth, product_depth>(m, n, p, a, n, b, p, c, p, true);
}

// An empty product changes nothing: no tile is formed for it (a tile of no columns would be one
// of a partial vector of no lanes).
void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                  double *c, size_t ldc) {
    if (m != 0 && n != 0 && p != 0) {
        packed_product<kDepth, block_depth>(m, n, p, a, lda, b, ldb, c, ldc, false);
    }
}
