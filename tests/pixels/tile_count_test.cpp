/*
 * Checks how a measured face size becomes a portrait class and how that class, an override, a tile
 * base, the photo's size and a scale factor become a tile count. Each test walks a table of cases
 * and tags any failure with the case's value or name.
 */
#include "pixels/tile_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarsel {
namespace {

// The cases place both bounds on the float's widened double value. 0.14f and 0.001f sit just above
// their bounds and keep the upper class, while their next lower floats fall through.
TEST(PortraitClassOf, BoundsInSingleThenDoublePrecision) {
  const struct {
    float faceSize;
    int portraitClass;
  } cases[] = {
      {0.6f, kPortraitCloseUp},
      {std::nextafter(0.25f, 1.0f), kPortraitCloseUp},
      {0.25f, kPortraitHalfLength},  // not above 0.25
      {0.2f, kPortraitHalfLength},
      {0.14f, kPortraitHalfLength},  // 0.14f widens to 0.14000000059604645
      {std::nextafter(0.14f, 0.0f), kPortraitFullLength},
      {0.05f, kPortraitFullLength},
      {0.001f, kPortraitFullLength},  // 0.001f widens to slightly above 0.001
      {std::nextafter(0.001f, 0.0f), kPortraitCloseUp},
      {0.0f, kPortraitCloseUp},    // measurement switched off
      {-1.0f, kPortraitCloseUp},   // not measured
      {std::nanf(""), kPortraitCloseUp},
  };
  // Zero, negative and NaN sizes, and anything below the lower bound, come out as close-up.
  for (const auto& c : cases) EXPECT_EQ(PortraitClassOf(c.faceSize), c.portraitClass) << c.faceSize;
}

TEST(TileCountFor, FollowsPortraitClassOverrideSizeAndScaleFactor) {
  const struct {
    const char* name;
    float faceSize;
    // 0 keeps the measured class; 1, 2 and 3 force close-up, half-length and full-length; other
    // values give one tile.
    int override;
    // In the cases the close-up unit is tileBase × 10 pixels at scale 100, so 80 gives 5000 / 800
    // = 6 tiles.
    int tileBase;
    int width, height;
    // Divides the unit by scale / 100: 200 gives 300-pixel units and 16 tiles, while 5 (units of
    // 12000), zero and NaN give one tile.
    float scaleFactor;
    // Expected counts stay between 1 and 25, even at int's largest sides.
    int tiles;
  } cases[] = {
      // 6000 × 4000: average side 5000, units of 600, 1200 and 1800 pixels.
      {"close-up", 0.3f, 0, 60, 6000, 4000, 100, 8},
      {"half-length", 0.2f, 0, 60, 6000, 4000, 100, 4},
      {"full-length", 0.01f, 0, 60, 6000, 4000, 100, 2},
      {"exactly 0.25 is half-length", 0.25f, 0, 60, 6000, 4000, 100, 4},
      {"0.14f is half-length", 0.14f, 0, 60, 6000, 4000, 100, 4},
      {"0.001f is full-length", 0.001f, 0, 60, 6000, 4000, 100, 2},
      {"not measured is close-up", -1.0f, 0, 60, 6000, 4000, 100, 8},
      {"measurement off is close-up", 0.0f, 0, 60, 6000, 4000, 100, 8},
      {"override half-length", 0.3f, 2, 60, 6000, 4000, 100, 4},
      {"override close-up", 0.01f, 1, 60, 6000, 4000, 100, 8},
      {"override full-length", 0.3f, 3, 60, 6000, 4000, 100, 2},
      {"override out of range", 0.3f, 4, 60, 6000, 4000, 100, 1},
      {"negative override", 0.3f, -1, 60, 6000, 4000, 100, 1},
      {"engine tile base", 0.3f, 0, 80, 6000, 4000, 100, 6},
      {"small photo", 0.3f, 0, 60, 100, 100, 100, 1},
      {"huge photo", 0.3f, 0, 60, 30000, 30000, 100, 25},
      {"just one unit", 0.3f, 0, 60, 600, 600, 100, 1},
      {"just below two units", 0.3f, 0, 60, 1199, 1200, 100, 1},  // (1199 + 1200) / 2 = 1199
      {"two units", 0.3f, 0, 60, 1200, 1200, 100, 2},
      {"average side is integer division", 0.3f, 0, 60, 1200, 1201, 100, 2},
      {"scale factor 200 halves the unit", 0.3f, 0, 60, 6000, 4000, 200, 16},
      {"scale factor 5", 0.3f, 0, 60, 6000, 4000, 5, 1},
      {"scale factor 400 hits the cap", 0.3f, 0, 60, 6000, 4000, 400, 25},
      {"zero scale factor", 0.3f, 0, 60, 6000, 4000, 0, 1},
      {"NaN scale factor", 0.3f, 0, 60, 6000, 4000, std::nanf(""), 1},
      {"zero tile base", 0.3f, 0, 0, 6000, 4000, 100, 25},
      {"empty photo, zero tile base", 0.3f, 0, 0, 0, 0, 100, 1},
      {"largest sizes", 0.3f, 0, 60, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 100, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TileCountFor(c.faceSize, c.override, c.tileBase, c.width, c.height, c.scaleFactor), c.tiles) << c.name;
  }
}

}  // namespace
}  // namespace tarsel
