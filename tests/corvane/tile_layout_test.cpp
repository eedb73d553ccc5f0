/*
 * Tests PlanTiles, which turns a TileRequest into a TileLayout of margin, tile size and a grid of
 * columns and rows, and refuses with an error any request it cannot plan. ExpectCoversThePhoto
 * checks the grid through CoreX and CoreY. The other tests compare exact plans, bound the pixels
 * computed twice, check how many tiles TilesAtOnce lets run together against kTilePixelsAtOnce,
 * and check ReflectIndex's mirroring.
 */
#include "tile_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// Every photo pixel lies in some core, every core lies in the photo, and the
// tiles are exactly the cores with the margin around them.
void ExpectCoversThePhoto(const TileLayout& layout) {
  ASSERT_EQ(layout.tileWidth, layout.coreWidth + 2 * layout.margin);
  ASSERT_EQ(layout.tileHeight, layout.coreHeight + 2 * layout.margin);
  // Columns and rows are marked separately: because the cores form a grid, covering every column
  // and every row covers every pixel. Cores may overlap.
  std::vector<bool> columns(layout.width), rows(layout.height);
  for (int column = 0; column < layout.columns; ++column) {
    const std::int64_t x = layout.CoreX(column);
    ASSERT_GE(x, 0);
    ASSERT_LE(x + layout.coreWidth, layout.width);
    for (int i = 0; i < layout.coreWidth; ++i) columns[x + i] = true;
  }
  for (int row = 0; row < layout.rows; ++row) {
    const std::int64_t y = layout.CoreY(row);
    ASSERT_GE(y, 0);
    ASSERT_LE(y + layout.coreHeight, layout.height);
    for (int i = 0; i < layout.coreHeight; ++i) rows[y + i] = true;
  }
  EXPECT_EQ(std::count(columns.begin(), columns.end(), false), 0);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), false), 0);
}

// -1 marks a network whose reach is unknown; 11 matches the retouching model's reach in the reach
// tests.
constexpr int kUnknownReach = -1;
constexpr int kRetouchingReach = 11;

TEST(TileLayout, PlansThatCoverThePhoto) {
  const struct {
    const char* what;
    TileRequest request;
    // In the first case, a tile of 272 less twice the margin of 11 leaves cores of 250, so 6000 /
    // 250 = 24 columns and 4000 / 250 = 16 rows. A negative fifth field fixes the tiles: 64 with a
    // step of 32 gives a margin of (64 - 32) / 2 = 16 and cores of 32, so 173 needs 6 columns. A
    // reach of 11 narrows the margin and widens the cores to 42, so 5 columns are enough. Fixed
    // tiles larger than the picture shrink to the picture plus the margin: 30 + 32 = 62.
    int margin, tileWidth, tileHeight, columns, rows;
  } cases[] = {
      {"the program's request on the processor: cores of about 256, margin the network's reach",
       {6000, 4000, 640, 448, 8, kRetouchingReach, false}, 11, 272, 272, 24, 16},
      {"a picture smaller than one core", {100, 60, 640, 448, 1, kRetouchingReach, false}, 11, 122, 82, 1, 1},
      {"a network of unknown reach keeps the caller's margin, with wider cores",
       {1500, 1000, 640, 448, 1, kUnknownReach, false}, 96, 567, 526, 4, 3},
      {"a reach above the caller's margin leaves the margin", {1000, 1000, 640, 448, 1, 200, false}, 96, 526, 526, 3, 3},
      {"on a device: the whole padded picture in one tile", {1500, 1000, 640, 448, 8, kRetouchingReach, true}, 11,
       1522, 1022, 1, 1},
      {"on a device: near-square tiles of the budget, evened out", {6000, 4000, 640, 448, 8, kRetouchingReach, true},
       11, 2022, 2022, 3, 2},
      {"a long, narrow picture on a device", {300, 60000, 640, 448, 3, kRetouchingReach, true}, 11, 322, 12022, 1, 5},
      {"fixed tiles: exactly the requested size, the last ones moved back inside",
       {173, 131, 64, 32, -1, kUnknownReach, false}, 16, 64, 64, 6, 5},
      {"fixed tiles with the reach as margin", {173, 131, 64, 32, -1, kRetouchingReach, false}, 11, 64, 64, 5, 4},
      {"fixed tiles larger than the picture", {30, 20, 64, 32, -1, kUnknownReach, false}, 16, 62, 52, 1, 1},
      {"odd overlap", {100, 100, 55, 30, -2, kUnknownReach, false}, 12, 55, 55, 4, 4},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    TileLayout layout;
    std::string error;
    ASSERT_TRUE(PlanTiles(test.request, layout, error)) << error;
    EXPECT_EQ(layout.margin, test.margin);
    EXPECT_EQ(layout.tileWidth, test.tileWidth);
    EXPECT_EQ(layout.tileHeight, test.tileHeight);
    EXPECT_EQ(layout.columns, test.columns);
    EXPECT_EQ(layout.rows, test.rows);
    EXPECT_LE(layout.TilePixels(), kMaxTilePixels);
    ExpectCoversThePhoto(layout);
  }
}

// What the library's own layouts compute twice, relative to one pass over the
// padded picture: small enough that tiling costs little.
TEST(TileLayout, OwnLayoutRecomputesLittle) {
  for (const bool onDevice : {false, true}) {
    for (const auto& [width, height] : {std::pair{6000, 4000}, {12000, 8400}, {4000, 6000}, {3000, 2000}}) {
      TileLayout layout;
      std::string error;
      ASSERT_TRUE(PlanTiles({width, height, 640, 448, 8, kRetouchingReach, onDevice}, layout, error));
      // Example: 6000 x 4000 on the processor gives 384 tiles of 272 x 272, or 28,409,856 pixels,
      // against 6022 x 4022 = 24,220,484 padded pixels, a ratio of about 1.17.
      const double computed = double(layout.TileCount()) * layout.TilePixels();
      const double whole = double(width + 2 * layout.margin) * (height + 2 * layout.margin);
      EXPECT_LT(computed / whole, onDevice ? 1.05 : 1.2) << width << " x " << height;
    }
  }
}

// Small tiles run one per thread; large ones alone, so that the tiles at work
// together stay within the budget.
TEST(TileLayout, OnlySmallTilesRunSideBySide) {
  TileLayout layout;
  std::string error;
  ASSERT_TRUE(PlanTiles({6000, 4000, 640, 448, 8, kRetouchingReach, false}, layout, error));
  EXPECT_EQ(layout.TilesAtOnce(8), 8);
  EXPECT_EQ(layout.TilesAtOnce(1), 1);
  // With fixed tiles of 2048, only one tile runs at a time even with 8 threads.
  ASSERT_TRUE(PlanTiles({6000, 4000, 2048, 2000, -1, kRetouchingReach, false}, layout, error));
  EXPECT_EQ(layout.TilesAtOnce(8), 1);
  // Whatever the thread count, the tiles at once times the tile pixels stay within
  // kTilePixelsAtOnce.
  EXPECT_LE(layout.TilesAtOnce(64) * layout.TilePixels(), kTilePixelsAtOnce);
}

// Zero, negative or inverted sizes, margins too large for the tile and sizes at the int32 limit
// must all fail and leave an error text, not produce a layout.
TEST(TileLayout, UnusableRequestsAreRefused) {
  const struct {
    const char* what;
    TileRequest request;
  } cases[] = {
      {"no width", {0, 100, 640, 448, 1}},
      {"negative height", {100, -1, 640, 448, 1}},
      {"no tile size", {100, 100, 0, 0, 1}},
      {"no step", {100, 100, 640, 0, 1}},
      {"step above the size", {100, 100, 448, 640, 1}},
      {"negative size", {100, 100, -640, 448, 1}},
      {"a margin of a billion pixels", {100, 100, 2000000000, 1, 1}},
      {"fixed tiles of 100 megapixels", {20000, 20000, 10000, 9000, -1}},
      {"fixed tiles of 8190 with step 2", {3000, 2000, 8190, 2, -1, kRetouchingReach}},
      {"fixed tiles of 8190 with step 2, reach unknown", {3000, 2000, 8190, 2, -1}},
      {"the library's tiles with a margin of 4094, reach unknown", {3000, 2000, 8190, 2, 1}},
      {"cores of 2 pixels in tiles of 24", {3000, 2000, 24, 2, -1, kRetouchingReach}},
      {"tiles of one pixel", {3000, 2000, 1, 1, -1, kRetouchingReach}},
      {"largest picture, largest margin", {INT32_MAX, INT32_MAX, INT32_MAX, 1, 1}},
      {"largest picture, largest fixed tiles", {INT32_MAX, INT32_MAX, INT32_MAX, 1, -1}},
  };
  for (const auto& test : cases) {
    TileLayout layout;
    std::string error;
    EXPECT_FALSE(PlanTiles(test.request, layout, error)) << test.what;
    EXPECT_FALSE(error.empty()) << test.what;
  }
}

TEST(TileLayout, ReflectionMirrorsAboutTheEdgePixels) {
  const struct {
    std::int64_t n;
    std::vector<std::int64_t> positions, expected;
  } cases[] = {
      {5, {-6, -5, -4, -1, 0, 4, 5, 8, 9, 12}, {2, 3, 4, 1, 0, 4, 3, 0, 1, 4}},
      {1, {-3, 0, 7}, {0, 0, 0}},
      {2, {-3, -2, -1, 0, 1, 2, 3}, {1, 0, 1, 0, 1, 0, 1}},
  };
  // Positions mirror about the edge pixels without repeating them, so for n = 5 the pattern
  // repeats every 8: 12 maps like 4, to 4, and -6 like 2, to 2. For n = 1 every position gives 0,
  // and for n = 2 the result alternates.
  for (const auto& test : cases) {
    for (std::size_t i = 0; i < test.positions.size(); ++i) {
      EXPECT_EQ(ReflectIndex(test.positions[i], test.n), test.expected[i]) << test.positions[i] << " of " << test.n;
    }
  }
}

}  // namespace
}  // namespace corvane
