// SPDX-License-Identifier: MIT
// The contract between the algorithms and the kernels of each instruction-set level. The
// algorithms own the loops; each level gives the kernels of the kernel list (kernel_list.h)
// behind fixed signatures, in one read-only table, together with its `shape`: the register tile,
// the edge tiles, the blocks it packs and the stack it takes. The algorithms read their blocking
// from the shapes and name no level's numbers.
//
// The kernel levels are compiled once per toolchain and flag set (the library dorvane_kernels,
// cmake/DorvaneBuilds.cmake) and linked into every build of the library, the shipped one and the
// test builds alike: nothing here depends on which build includes it, save the narrow register file
// (below), which one configuration gives its fast builds and their kernels together. What a build
// chooses at run time (the caches it blocks for, the level it runs) reaches the kernels as values.
#ifndef DORVANE_KERNELS_CONTRACT_H
#define DORVANE_KERNELS_CONTRACT_H

#include <stddef.h>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define DORVANE_X86 1
#elif defined(__aarch64__) || defined(_M_ARM64)
#define DORVANE_ARM64 1
#endif

// The register file that the x86 kernels' shapes are chosen for: defined where they have the wide
// one of 64-bit x86 (16 general registers; 16 vector registers, 32 with AVX-512), undefined where
// they have the narrow one of 32-bit x86 (8 of each). The register tiles of the products, the rows
// of the tiles narrower than one, the widest strips of the back substitution and the AVX-512
// product's assembly tile all follow it, and nothing else tests the architecture for them. A
// build that says so (DORVANE_BUILD_NARROW_KERNELS, the CMake option DORVANE_NARROW_KERNELS)
// compiles the narrow shapes on x86-64, held to the narrow register file, so that the kernels
// that only the 32-bit library ships run on 64-bit machines too (docs/windows.md). What belongs
// to the ABI (the width of size_t, the stack's alignment on entry) does not follow it.
#if (defined(__x86_64__) || defined(_M_X64)) && !DORVANE_BUILD_NARROW_KERNELS
#define DORVANE_WIDE_REGISTERS 1
#endif
#if DORVANE_BUILD_NARROW_KERNELS && !(defined(__x86_64__) || defined(_M_X64))
#error "the narrow kernels are compiled on x86-64 only: a 32-bit x86 build has them already"
#endif

// The instruction-set levels, X(name) each, in increasing order: each level's CPU runs every
// level below it. The straightforward and generic levels are built everywhere (the generic level runs
// the shared bodies over the compiler's own vectors); the others are x86's and built there only.
// Each level has its file, <name>.cpp, whose namespace <name> holds its kernels and which defines
// its table, <name>_level (level_table.h). A new level is one entry here, its shape below and its
// file.
#define DORVANE_LEVELS_EVERYWHERE(X) X(straightforward) X(generic)
#define DORVANE_LEVELS_X86(X) X(sse2) X(avx2) X(avx512)
#if defined(DORVANE_X86)
#define DORVANE_BUILT_LEVELS(X) DORVANE_LEVELS_EVERYWHERE(X) DORVANE_LEVELS_X86(X)
#else
#define DORVANE_BUILT_LEVELS(X) DORVANE_LEVELS_EVERYWHERE(X)
#endif

namespace dorvane {
namespace levels {

#define DORVANE_LEVEL_ENUMERATOR(name) name,
enum class isa : int {
    DORVANE_LEVELS_EVERYWHERE(DORVANE_LEVEL_ENUMERATOR)  // 0, 1
    DORVANE_LEVELS_X86(DORVANE_LEVEL_ENUMERATOR)         // 2, 3, 4
};
#undef DORVANE_LEVEL_ENUMERATOR

// The number of levels built for this architecture, and the highest of them.
#define DORVANE_LEVEL_COUNT(name) +1
constexpr int kBuiltLevels = 0 DORVANE_BUILT_LEVELS(DORVANE_LEVEL_COUNT);
#undef DORVANE_LEVEL_COUNT
constexpr isa kHighestBuilt = static_cast<isa>(kBuiltLevels - 1);

// ---- The caches that the blocking is shaped for -----------------------------------------------

// A set-associative cache: `bytes` in all, `ways` lines per set, lines of `line_bytes`.
struct cache_geometry {
    size_t bytes;
    size_t ways;
    size_t line_bytes;

    size_t sets() const { return bytes / (ways * line_bytes); }
};

// The two caches the blocking is shaped for.
struct caches {
    cache_geometry first;   // first-level data cache
    cache_geometry second;  // second-level cache
};

// ---- Shapes -----------------------------------------------------------------------------------

// What a level's kernels are built around. A product's register tile holds rows x vectors sums
// of `lanes` doubles each; each step of k loads one row of b (`vectors` registers) and, unless the
// level's multiplies broadcast a(i, k) from memory, one broadcast register; one more register holds
// a product on its way to its sum. Every tile that a level compiles keeps its sums in registers
// (tile_fits), the edge tiles included, on the architectures that the level's shape is written for
// (shapes::generic).
struct shape {
    size_t lanes;            // doubles per vector register
    size_t registers;        // vector registers the kernels are compiled for
    bool broadcast_operand;  // the multiplies read a(i, k) from memory, broadcast by the load unit
    size_t rows;             // the product's main tile: rows ...
    size_t vectors;          // ... by vectors of `lanes` columns
    size_t narrow_rows;      // the rows of the tiles of products narrower than one main tile
    size_t depth;            // the rows of b packed for an update (multiply_add), at most
    size_t product_depth;    // the rows of b packed for a product from scratch (multiply), at most
    size_t width;            // the columns of b packed, a multiple of vectors * lanes
    size_t cache_left;       // first-level cache bytes left to the rows of a and the tiles of c
    size_t height;           // the rows of c whose `width` columns stay in the second-level cache,
                             // whole main tiles
    size_t strip_vectors;    // the widest strip of a back substitution, in vectors
    size_t transpose_block;  // the order of the blocks that keep a transpose's lines in the cache

    // The registers a tile of r rows by v vectors holds at once: its sums, a row of b, a product
    // and, where a(i, k) is not broadcast from memory, the broadcast.
    constexpr size_t tile_registers(size_t r, size_t v) const {
        return r * v + v + 1 + (broadcast_operand ? 0 : 1);
    }
    constexpr bool tile_fits(size_t r, size_t v) const { return tile_registers(r, v) <= registers; }
    // The widest tile of r rows, in vectors, that fits, at most `vectors`.
    constexpr size_t widest_fitting(size_t r) const {
        size_t v = vectors;
        while (v > 1 && !tile_fits(r, v)) {
            --v;
        }
        return v;
    }
    constexpr size_t tile_width() const { return vectors * lanes; }
    // The stack that a product's packed block of b takes (multiply, the deepest), aligned.
    constexpr size_t product_stack_bytes() const { return product_depth * width * sizeof(double) + 64; }
    constexpr size_t update_stack_bytes() const { return depth * width * sizeof(double) + 64; }
};

// The shapes of the levels. The constants are tuned per level (docs/performance.md gives the
// measurements behind them); their rules are in the comments of shape.
namespace shapes {

// One sum at a time, as the loops read.
constexpr shape straightforward = {1, 8, false, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};

// 16 vector registers or more on 64-bit ARM, where it is the fast level, and on x86-64, where it
// runs under the tests' cap. On 32-bit x86 and in the narrow build (8 vector registers) it too runs
// only under that cap, and its sums may spill there: a cost in speed, never in a bit.
constexpr shape generic = {2, 16, false, 4, 2, 4, 128, 128, 32, 0, 128, 8, 32};

#if defined(DORVANE_WIDE_REGISTERS)
constexpr shape sse2 = {2, 16, false, 4, 2, 4, 128, 128, 32, 0, 128, 8, 32};
constexpr shape avx2 = {4, 16, false, 6, 2, 6, 64, 64, 32, size_t{16} << 10, 510, 8, 32};
// 6 x 4 sums of 32 registers; products narrower than one tile take 8-row tiles, up to the width
// that fits (3 vectors).
constexpr shape avx512 = {8, 32, true, 6, 4, 8, 128, 256, 32, size_t{16} << 10, 510, 8, 64};
#else
// Of 8 vector registers: 2 x 2 sums, a row of b, a broadcast and a product; at AVX-512, 6 x 1
// sums (each step loads one vector of b for six multiplies that broadcast from memory).
constexpr shape sse2 = {2, 8, false, 2, 2, 2, 128, 128, 32, 0, 128, 4, 32};
constexpr shape avx2 = {4, 8, false, 2, 2, 2, 64, 64, 32, size_t{16} << 10, 512, 4, 32};
constexpr shape avx512 = {8, 8, true, 6, 1, 6, 64, 256, 32, size_t{16} << 10, 510, 4, 64};
#endif

#define DORVANE_SHAPE_CHECKS(name)                                                                       \
    static_assert(name.tile_fits(name.rows, name.vectors), #name ": the main tile keeps its sums in registers"); \
    static_assert(name.tile_fits(name.narrow_rows, 1), #name ": a narrow tile keeps its sums in registers");     \
    static_assert(name.width % name.tile_width() == 0, #name ": the packed block is whole tiles wide");          \
    static_assert(name.product_depth >= name.depth, #name ": a product packs at least an update's depth");    \
    static_assert(name.height % name.rows == 0, #name ": a strip of c is whole tiles tall");
DORVANE_LEVELS_EVERYWHERE(DORVANE_SHAPE_CHECKS)
DORVANE_LEVELS_X86(DORVANE_SHAPE_CHECKS)
#undef DORVANE_SHAPE_CHECKS

constexpr size_t max2(size_t x, size_t y) { return x > y ? x : y; }

// The tallest main tile of the levels.
constexpr size_t kTallestTile =
    max2(max2(max2(generic.rows, sse2.rows), max2(avx2.rows, avx512.rows)), straightforward.rows);

// The deepest stack that any level's kernel takes (a product's packed block): the stack budget
// of the operations counts it (stack_room.h).
constexpr size_t kKernelStackBytes =
    max2(max2(max2(generic.product_stack_bytes(), sse2.product_stack_bytes()),
              max2(avx2.product_stack_bytes(), avx512.product_stack_bytes())),
         straightforward.product_stack_bytes());
// The deepest stack an update (multiply_add) takes, which the eliminations and factorizations
// call beside stack areas of their own.
constexpr size_t kUpdateStackBytes =
    max2(max2(max2(generic.update_stack_bytes(), sse2.update_stack_bytes()),
              max2(avx2.update_stack_bytes(), avx512.update_stack_bytes())),
         straightforward.update_stack_bytes());

}  // namespace shapes

// ---- The kernels' own types -------------------------------------------------------------------

// What a step of elimination (eliminate_below) leaves in the column its factors come from: the
// combination, as in every other column; the value each factor came from, untouched; or the
// factor itself.
enum class first_column : unsigned char { combined, kept, factor };

// The widest strip of columns that a back substitution (solve_upper) solves together, at every
// level: its staging room is (n - split) times this many doubles.
constexpr size_t kSolveStripColumns = 64;

// Row i of an upper triangle of row stride ld, as a pointer that is indexed by the column j >= i.
// Packed, the rows lie end to end from their diagonals (n, n - 1, ..., 1 entries for ld = n), so
// row i begins i * (i + 1) / 2 entries before row i of the full matrix would.
inline const double *triangle_row(const double *u, size_t ld, bool packed, size_t i) {
    return u + i * ld - (packed ? i * (i + 1) / 2 : 0);
}

// Where a kernel whose blocking follows the caches gets them: the build's own answer (the machine's,
// or a test build's preset), asked only on the paths that block, so that a small call pays
// nothing for it.
using cache_source = caches (*)();

// The table of one level: its shape, and one pointer per entry of the kernel list, in its order,
// with the list's parameters; a kernel whose blocking follows the caches takes their source last.
#define DORVANE_KERNEL_WITH_CACHES_PARAMETERS(...) (__VA_ARGS__, cache_source machine)
struct table {
    shape form;
#define DORVANE_KERNEL(name, parameters) void(*name) parameters;
#define DORVANE_KERNEL_WITH_CACHES(name, parameters) \
    void(*name) DORVANE_KERNEL_WITH_CACHES_PARAMETERS parameters;
#include "kernels/kernel_list.h"
#undef DORVANE_KERNEL_WITH_CACHES
#undef DORVANE_KERNEL
};

// Each built level's table (straightforward_level, generic_level, ...), defined by its file.
#define DORVANE_LEVEL_TABLE_DECLARATION(name) extern const table name##_level;
DORVANE_BUILT_LEVELS(DORVANE_LEVEL_TABLE_DECLARATION)
#undef DORVANE_LEVEL_TABLE_DECLARATION

// Every built level's table, indexed by level (tables.cpp).
extern const table *const level_tables[kBuiltLevels];

// The straightforward loops by name, for the faster levels' edges (e.g. the last columns of a back
// substitution that fill no vector).
namespace straightforward {
void solve_upper(size_t n, size_t p, const double *u, size_t ldu, bool packed, double *x, size_t ldx, size_t split,
                 double *y);
}

}  // namespace levels
}  // namespace dorvane

#endif
