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

TEST(TileLayout, PlansThatCoverThePhoto) {
  const struct {
    std::int64_t width, height;
    int tileSize, tileStep, tileCount;
    int margin, tileWidth, tileHeight, columns, rows;
  } cases[] = {
      // The whole padded photo fits the budget: one tile.
      {6000 / 4, 4000 / 4, 640, 448, 8, 96, 1692, 1192, 1, 1},
      {1, 1, 640, 448, 1, 96, 193, 193, 1, 1},
      // A 24-megapixel photo: near-square tiles of the budget, evened out.
      {6000, 4000, 640, 448, 8, 96, 3192, 4192, 2, 1},
      // 100 megapixels.
      {12000, 8400, 640, 448, 25, 96, 3192, 4392, 4, 2},
      // A long, narrow photo gets tall tiles as wide as the photo.
      {300, 60000, 640, 448, 3, 96, 492, 30192, 1, 2},
      // Fixed tiles: exactly the requested size, the last ones moved back inside.
      {173, 131, 64, 32, -1, 16, 64, 64, 6, 5},
      {30, 20, 64, 32, -1, 16, 62, 52, 1, 1},
      {100, 100, 55, 30, -2, 12, 55, 55, 4, 4},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.width) + " x " + std::to_string(test.height) + ", tile count " +
                 std::to_string(test.tileCount));
    TileLayout layout;
    std::string error;
    ASSERT_TRUE(PlanTiles({test.width, test.height, test.tileSize, test.tileStep, test.tileCount}, layout, error))
        << error;
    EXPECT_EQ(layout.margin, test.margin);
    EXPECT_EQ(layout.tileWidth, test.tileWidth);
    EXPECT_EQ(layout.tileHeight, test.tileHeight);
    EXPECT_EQ(layout.columns, test.columns);
    EXPECT_EQ(layout.rows, test.rows);
    if (test.tileCount >= 0) {
      EXPECT_LE(std::int64_t{layout.tileWidth} * layout.tileHeight, kTilePixelBudget);
    }
    ExpectCoversThePhoto(layout);
  }
}

// What the library's own layout computes twice, relative to one pass over the
// padded photo: small enough that tiling costs little.
TEST(TileLayout, OwnLayoutRecomputesLittle) {
  for (const auto& [width, height] : {std::pair{6000, 4000}, {12000, 8400}, {4000, 6000}, {9000, 9000}}) {
    TileLayout layout;
    std::string error;
    ASSERT_TRUE(PlanTiles({width, height, 640, 448, 8}, layout, error));
    const double computed = double(layout.TileCount()) * layout.tileWidth * layout.tileHeight;
    const double whole = double(width + 2 * layout.margin) * (height + 2 * layout.margin);
    EXPECT_LT(computed / whole, 1.10) << width << " x " << height;
  }
}

TEST(TileLayout, UnusableRequestsAreRefused) {
  const TileRequest cases[] = {
      {0, 100, 640, 448, 1},       {100, -1, 640, 448, 1},          {100, 100, 0, 0, 1},
      {100, 100, 640, 0, 1},       {100, 100, 448, 640, 1},         {100, 100, -640, 448, 1},
      {100, 100, 2000000000, 1, 1}, {20000, 20000, 10000, 9000, -1},
      {INT32_MAX, INT32_MAX, INT32_MAX, 1, 1}, {INT32_MAX, INT32_MAX, INT32_MAX, 1, -1},
  };
  for (const auto& request : cases) {
    TileLayout layout;
    std::string error;
    EXPECT_FALSE(PlanTiles(request, layout, error)) << request.width << " " << request.tileSize;
    EXPECT_FALSE(error.empty());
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
  for (const auto& test : cases) {
    for (std::size_t i = 0; i < test.positions.size(); ++i) {
      EXPECT_EQ(ReflectIndex(test.positions[i], test.n), test.expected[i]) << test.positions[i] << " of " << test.n;
    }
  }
}

}  // namespace
}  // namespace corvane
