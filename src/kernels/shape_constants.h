// SPDX-License-Identifier: MIT
// A level's shape (kShape, contract.h) as the constants that the shared bodies read. Included
// inside the anonymous namespace of the level's source file, after its vector operations.
static_assert(kLanes == kShape.lanes, "the shape's lanes are the vectors' lanes");
constexpr size_t kRows = kShape.rows;
constexpr size_t kVectors = kShape.vectors;
constexpr size_t kNarrowRows = kShape.narrow_rows;
constexpr size_t kDepth = kShape.depth;
constexpr size_t kProductDepth = kShape.product_depth;
constexpr size_t kWidth = kShape.width;
constexpr size_t kCacheLeft = kShape.cache_left;
constexpr size_t kHeight = kShape.height;
constexpr size_t kStripVectors = kShape.strip_vectors;
constexpr size_t kTransposeBlock = kShape.transpose_block;
