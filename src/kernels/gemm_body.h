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
//   and its shape's constants (shape_constants.h, the fields of `shape` in contract.h).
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

// The tile's sums are indexed only by constants, taken from index sequences by fold expressions,
// so that the compiler keeps every sum in a register: sums indexed by loop counters are kept in a
// stack array as well, stored at every step of k. Sum s of a tile of `vectors` vectors belongs
// to row s / vectors and vector s % vectors.
// The steps of k are unrolled by four where the compiler optimizes for speed; in the sanitizers'
// builds (DORVANE_SANITIZED) and unoptimized ones they stay rolled, which changes no operation and
// keeps the instrumented code a quarter of the size.
#if defined(DORVANE_SANITIZED) || !defined(__OPTIMIZE__)
#define DORVANE_TILE_UNROLL _Pragma("GCC unroll 1")
#else
#define DORVANE_TILE_UNROLL _Pragma("GCC unroll 4")
#endif

template <size_t n>
using indices = std::make_index_sequence<n>;

// Row r's step k: the products of a(r, k) and the row of b, added to the row's sums.
template <size_t vectors, size_t r, size_t... v>
__attribute__((always_inline)) inline void row_step(const double *x, const vec *row, vec *sum,
                                                    std::index_sequence<v...>) {
    vec product[vectors];
    products<vectors>(x, row, product);
    ((sum[r * vectors + v] = vadd(sum[r * vectors + v], product[v])), ...);
}

// One tile of `rows` rows and `vectors` vectors, the last vector holding `last` lanes (all kLanes
// when not partial), over kc steps of k.
template <size_t rows, size_t vectors, bool partial, bool from_zero, size_t... s, size_t... r, size_t... v>
__attribute__((always_inline)) inline void tile_steps(std::index_sequence<s...>, std::index_sequence<r...>,
                                                      std::index_sequence<v...> each_vector, size_t kc,
                                                      const double *a, size_t lda, const double *b, size_t ldb,
                                                      double *c, size_t ldc, size_t last) {
    static_assert(kShape.tile_fits(rows, vectors), "every tile keeps its sums in registers");
    constexpr auto part = [](size_t vector) { return partial && vector == vectors - 1; };
    vec sum[rows * vectors];
    if (from_zero) {
        ((sum[s] = zero()), ...);
    } else {
        ((sum[s] = part(s % vectors) ? load_part(c + s / vectors * ldc + s % vectors * kLanes, last)
                                     : load(c + s / vectors * ldc + s % vectors * kLanes)),
         ...);
    }
    DORVANE_TILE_UNROLL
    for (size_t k = 0; k < kc; ++k) {
        vec row[vectors];
        ((row[v] = part(v) ? load_part(b + k * ldb + v * kLanes, last) : load(b + k * ldb + v * kLanes)), ...);
        (row_step<vectors, r>(a + r * lda + k, row, sum, each_vector), ...);
    }
    ((part(s % vectors) ? store_part(c + s / vectors * ldc + s % vectors * kLanes, sum[s], last)
                        : store(c + s / vectors * ldc + s % vectors * kLanes, sum[s])),
     ...);
}

template <size_t rows, size_t vectors, bool partial, bool from_zero>
void tile(size_t kc, const double *a, size_t lda, const double *b, size_t ldb, double *c, size_t ldc,
          size_t last) {
    tile_steps<rows, vectors, partial, from_zero>(indices<rows * vectors>{}, indices<rows>{}, indices<vectors>{},
                                                  kc, a, lda, b, ldb, c, ldc, last);
}

using tile_fn = void (*)(size_t, const double *, size_t, const double *, size_t, double *, size_t, size_t);

// The tile of r rows and v vectors, partial or not in its last vector, starting from zero or not.
template <size_t r, size_t v, bool partial, bool from_zero>
constexpr tile_fn tile_entry() {
#if defined(DORVANE_GEMM_OWN_FULL_TILE)
    if constexpr (r == kRows && v == kVectors && !partial) {
        return &own_full_tile<from_zero>;  // the level's own full tile; its partial form is the body's
    }
#endif
    return &tile<r, v, partial, from_zero>;
}

// Every tile of at most `rows` rows and `vectors` vectors, one entry per (rows, vectors, partial,
// from zero), so that choosing one costs a load and no chain of tests.
template <size_t rows, size_t vectors>
struct tile_choice {
    static constexpr size_t kEntries = rows * vectors * 4;

    template <size_t... e>
    static constexpr std::array<tile_fn, kEntries> make(std::index_sequence<e...>) {
        return {{tile_entry<e / (vectors * 4) + 1, e / 4 % vectors + 1, (e & 2) != 0, (e & 1) != 0>()...}};
    }
    static constexpr std::array<tile_fn, kEntries> kTiles = make(std::make_index_sequence<kEntries>{});
};

// The tile of 1 <= row_count <= rows rows and 1 <= vector_count <= vectors vectors.
template <size_t rows, size_t vectors>
inline tile_fn pick_tile(size_t row_count, size_t vector_count, bool partial, bool from_zero) {
    const size_t shape_entry = (row_count - 1) * vectors + (vector_count - 1);
    return tile_choice<rows, vectors>::kTiles[shape_entry * 4 + (partial ? 2 : 0) + (from_zero ? 1 : 0)];
}

// Products narrower than one tile take tiles of kNarrowRows rows, as wide as fit the registers;
// wider edges take the main tile's rows.
constexpr size_t kNarrowVectors = kShape.widest_fitting(kNarrowRows);

// The tiles of a block of columns [0, p) of c, all rows, k over [0, kc).
__attribute__((always_inline)) inline void tiles(size_t m, size_t kc, size_t p, const double *a, size_t lda,
                                                 const double *b, size_t ldb, double *c, size_t ldc, bool from_zero) {
    const size_t full_tiles = p / kTileWidth;
    const size_t rest = p - full_tiles * kTileWidth;
    const size_t rest_vectors = (rest + kLanes - 1) / kLanes;
    const size_t rest_last = rest - (rest_vectors - 1) * kLanes;
    if (full_tiles == 0 && kNarrowRows != kRows && rest_vectors <= kNarrowVectors) {
        // Narrower than one tile: taller tiles keep as many sums in registers.
        for (size_t i = 0; i < m; i += kNarrowRows) {
            const size_t rows = m - i < kNarrowRows ? m - i : kNarrowRows;
            const tile_fn edge = pick_tile<kNarrowRows, kNarrowVectors>(rows, rest_vectors, rest_last != kLanes, from_zero);
            edge(kc, a + i * lda, lda, b, ldb, c + i * ldc, ldc, rest_last);
        }
        return;
    }
#if defined(DORVANE_GEMM_OWN_FULL_TILE)
    const tile_fn full = from_zero ? &own_full_tile<true> : &own_full_tile<false>;
#else
    const tile_fn full = pick_tile<kRows, kVectors>(kRows, kVectors, false, from_zero);
#endif
    for (size_t i = 0; i < m; i += kRows) {
        const size_t rows = m - i < kRows ? m - i : kRows;
        const tile_fn body = rows == kRows ? full : pick_tile<kRows, kVectors>(rows, kVectors, false, from_zero);
        for (size_t t = 0; t < full_tiles; ++t) {
            body(kc, a + i * lda, lda, b + t * kTileWidth, ldb, c + i * ldc + t * kTileWidth, ldc, kLanes);
        }
        if (rest != 0) {
            const tile_fn edge = pick_tile<kRows, kVectors>(rows, rest_vectors, rest_last != kLanes, from_zero);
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
inline size_t block_depth(const caches &machine) {
    const size_t cache = machine.first.bytes;
    const size_t rows = cache > kCacheLeft ? (cache - kCacheLeft) / (kWidth * sizeof(double)) / 8 * 8 : 0;
    return rows < 16 ? 16 : rows > kDepth ? kDepth : rows;
}

// The depth of a product from scratch (multiply): a block of a sixteenth of the second-level
// cache, at most kProductDepth rows and never fewer than an update's. Each tile then keeps its
// sums in registers over more steps of k between loading and storing its part of c; the block
// streams from the second-level cache in order, which the hardware fetches ahead. (256 rows, 64
// KiB, against 128: docs/performance.md.)
inline size_t product_depth(const caches &machine) {
    const size_t rows = machine.second.bytes / 16 / (kWidth * sizeof(double)) / 8 * 8;
    const size_t least = block_depth(machine);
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
// nothing (kernels::kDefaultCaches, machine.h), so a packed copy would only add its own pass over b.
constexpr size_t kDirectEntries = 64 * 64;

// A product with blocks of at most max_depth rows of b, `depth_rule()` of them.
template <size_t max_depth, size_t (*depth_rule)(const caches &)>
void packed_product(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                    double *c, size_t ldc, bool from_zero, cache_source machine) {
    // A packed block pays only when several tiles of rows take it: fewer than two tiles of rows
    // read b where it is, when a tile's row of b fills at least a cache line (narrower tiles
    // would fetch each line of b once per tile). A b that its caller packed (row stride kWidth,
    // at most kWidth columns and max_depth rows) is read where it lies.
    const bool packed_by_caller = ldb == kWidth && p <= kWidth && n <= max_depth;
    const bool direct = n * p <= kDirectEntries || p < kTileWidth ||
                        (m < 2 * kRows && kTileWidth * sizeof(double) >= 64) || packed_by_caller;
    if (direct) {
        tiles(m, n, p, a, lda, b, ldb, c, ldc, from_zero);
    } else {
        blocks<max_depth>(m, n, p, a, lda, b, ldb, c, ldc, from_zero, depth_rule(machine()));
    }
}

void multiply(size_t m, size_t n, size_t p, const double *a, const double *b, double *c, cache_source machine) {
    packed_product<kProductDepth, product_depth>(m, n, p, a, n, b, p, c, p, true, machine);
}

// An empty product changes nothing: no tile is formed for it (a tile of no columns would be one
// of a partial vector of no lanes).
void multiply_add(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                  double *c, size_t ldc, cache_source machine) {
    if (m != 0 && n != 0 && p != 0) {
        packed_product<kDepth, block_depth>(m, n, p, a, lda, b, ldb, c, ldc, false, machine);
    }
}

void multiply_add_deep(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                       double *c, size_t ldc, cache_source machine) {
    if (m != 0 && n != 0 && p != 0) {
        packed_product<kProductDepth, product_depth>(m, n, p, a, lda, b, ldb, c, ldc, false, machine);
    }
}

// The sums over no k: +0.0 in every element of the view.
inline void set_zero(size_t m, size_t p, double *c, size_t ldc) {
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < p; ++j) {
            c[i * ldc + j] = 0.0;
        }
    }
}

// A product from +0.0 on strided views, blocks of b of at most max_depth rows.
template <size_t max_depth, size_t (*depth_rule)(const caches &)>
void product_into(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb, double *c,
                  size_t ldc, cache_source machine) {
    if (n == 0) {
        set_zero(m, p, c, ldc);
    } else if (m != 0 && p != 0) {
        packed_product<max_depth, depth_rule>(m, n, p, a, lda, b, ldb, c, ldc, true, machine);
    }
}

void multiply_into(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                   double *c, size_t ldc, cache_source machine) {
    product_into<kDepth, block_depth>(m, n, p, a, lda, b, ldb, c, ldc, machine);
}

void multiply_into_deep(size_t m, size_t n, size_t p, const double *a, size_t lda, const double *b, size_t ldb,
                        double *c, size_t ldc, cache_source machine) {
    product_into<kProductDepth, product_depth>(m, n, p, a, lda, b, ldb, c, ldc, machine);
}
