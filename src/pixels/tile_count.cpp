/*
 * Sorts a measured face size into three portrait classes. Turns the class, a base, the photo's
 * average side and a scale factor into a tile count between 1 and 25.
 */
#include "pixels/tile_count.h"

#include <cstdint>

namespace tarsel {

namespace {
constexpr int kMinimumTiles = 1;
constexpr int kMaximumTiles = 25;
}  // namespace

// A NaN or negative size fails every comparison and counts as a close-up.
int PortraitClassOf(float faceSize) {
  if (faceSize > 0.25f) return kPortraitCloseUp;
  const double widened = faceSize;
  if (widened > 0.14) return kPortraitHalfLength;
  if (widened > 0.001) return kPortraitFullLength;
  return kPortraitCloseUp;
}

// Example: tileBase 2, half-length gives product 4000. A scaleFactor of 100 makes the unit 40. A
// 3000 × 2000 photo has an average side of 2500, so tiles is 62.5, which is capped at 25.
int TileCountFor(float faceSize, int portraitScaleOverride, int tileBase, int width, int height, float scaleFactor) {
  const int portraitClass = portraitScaleOverride != 0 ? portraitScaleOverride : PortraitClassOf(faceSize);
  std::int64_t product = 0;
  switch (portraitClass) {
    case kPortraitCloseUp: product = std::int64_t{tileBase} * 1000; break;
    case kPortraitHalfLength: product = std::int64_t{tileBase} * 2000; break;
    case kPortraitFullLength: product = std::int64_t{tileBase} * 3000; break;
    default: return kMinimumTiles;
  }
  // Summed in 64 bits so two large ints do not overflow.
  const std::int64_t averageSide = (static_cast<std::int64_t>(width) + height) / 2;
  const float unit = static_cast<float>(product) / scaleFactor;
  const float tiles = static_cast<float>(averageSide) / unit;
  // Checked in float before the conversion: a zero unit or scale factor gives
  // an infinite or NaN quotient, which no integer conversion may see.
  if (!(tiles >= static_cast<float>(kMinimumTiles))) return kMinimumTiles;
  if (tiles >= static_cast<float>(kMaximumTiles)) return kMaximumTiles;
  // Truncates, so 2.9 tiles gives 2.
  return static_cast<int>(tiles);
}

}  // namespace tarsel
