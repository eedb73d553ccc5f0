// The mask brush: its falloff, its stroke segments against a plain reference
// that measures every pixel of the bounding box in 64 bits, the photo's
// borders, and the distance that long strokes would overflow in 32 bits.
#include "pixels/mask_brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tarsel {
namespace {

// The brush as plainly as it can be written: every pixel of the segment's
// bounding box measured, the nearest point in 1/256 steps, 64 bits.
void ReferencePaint(std::vector<std::uint8_t>& mask, int width, int height, int ax, int ay, int bx, int by,
                    int radius, bool add) {
  const double r = radius;
  auto clampTo = [](double v, int hi) { return static_cast<int>(std::fmin(std::fmax(v, 0.0), hi)); };
  const int x0 = clampTo(std::min(ax, bx) - r, width - 1), x1 = clampTo(std::max(ax, bx) + r, width - 1);
  const int y0 = clampTo(std::min(ay, by) - r, height - 1), y1 = clampTo(std::max(ay, by) + r, height - 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::int64_t dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      std::int64_t nx = ax, ny = ay;
      if (len2 != 0) {
        const std::int64_t t = ((std::int64_t{x} - ax) * dx + (std::int64_t{y} - ay) * dy) * 256 / len2;
        if (t > 256) nx = bx, ny = by;
        else if (t >= 0) nx = ax + t * dx / 256, ny = ay + t * dy / 256;
      }
      const std::int64_t d2 = (x - nx) * (x - nx) + (y - ny) * (y - ny);
      if (d2 > radius * radius) continue;
      const int d = static_cast<int>(std::sqrt(static_cast<double>(d2)));
      const int f = static_cast<int>(255.0 - static_cast<double>(static_cast<float>(d * 255) / static_cast<float>(r)));
      if (f <= 0) continue;
      const int amount = std::min(2 * f, 255);
      std::uint8_t& v = mask[static_cast<std::size_t>(y) * width + x];
      v = static_cast<std::uint8_t>(add ? std::min(v + amount, 255) : std::max(v - amount, 0));
    }
  }
}

// The change a single click of `radius` makes at each distance along a row.
std::vector<int> ChangeAlongRow(int radius) {
  const int size = 2 * radius + 5, centre = radius + 2;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(size) * size, 0);
  PaintMaskSegment({mask.data(), size, size}, centre, centre, centre, centre, radius, MaskOperation::kAdd);
  std::vector<int> change;
  for (int d = 0; d <= radius + 1; ++d) change.push_back(mask[static_cast<std::size_t>(centre) * size + centre + d]);
  return change;
}

TEST(MaskBrush, FalloffOfASingleClick) {
  // Radius 1: only the pixel under the point, at full strength.
  EXPECT_EQ(ChangeAlongRow(1), (std::vector<int>{255, 0, 0}));
  // Radius 10: full to distance 4, then 2 × (255 − d × 25.5), none at 10.
  EXPECT_EQ(ChangeAlongRow(10), (std::vector<int>{255, 255, 255, 255, 255, 254, 204, 152, 102, 50, 0, 0}));
}

TEST(MaskBrush, RemovingTakesAwayWhatAddingGave) {
  std::vector<std::uint8_t> mask(21 * 21, 255);
  PaintMaskSegment({mask.data(), 21, 21}, 10, 10, 10, 10, 10, MaskOperation::kRemove);
  EXPECT_EQ(mask[10 * 21 + 10], 0);
  EXPECT_EQ(mask[10 * 21 + 15], 1);  // 255 − 254
  EXPECT_EQ(mask[10 * 21 + 20], 255);
}

TEST(MaskBrush, SegmentsMatchTheReferenceEverywhere) {
  std::mt19937 random(17);
  const int width = 97, height = 61;
  std::uniform_int_distribution<int> x(-40, width + 40), y(-40, height + 40), radius(1, 100), start(0, 255);
  for (int i = 0; i < 400; ++i) {
    const bool add = i % 2 == 0;
    // Every fifth mask is already all it can be made (full effect for the
    // brush, none for the eraser): such a stroke changes nothing.
    const bool saturated = i % 5 == 0;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height, add ? 255 : 0);
    if (!saturated)
      for (auto& v : mask) v = static_cast<std::uint8_t>(start(random));
    const std::vector<std::uint8_t> before = mask;
    std::vector<std::uint8_t> expected = mask;
    const int ax = x(random), ay = y(random), r = radius(random);
    const bool dot = i % 7 == 0;
    const int bx = dot ? ax : x(random), by = dot ? ay : y(random);
    ReferencePaint(expected, width, height, ax, ay, bx, by, r, add);
    const MaskRows rows = PaintMaskSegment({mask.data(), width, height}, ax, ay, bx, by, r,
                                           add ? MaskOperation::kAdd : MaskOperation::kRemove);
    ASSERT_EQ(mask, expected) << "segment (" << ax << "," << ay << ")-(" << bx << "," << by << ") radius " << r;
    // The rows reported are those from the first changed row to the last,
    // none when no pixel changed (a brush over full effect).
    MaskRows changed{height, 0};
    for (int row = 0; row < height; ++row) {
      const auto at = before.begin() + static_cast<std::ptrdiff_t>(row) * width;
      if (std::equal(at, at + width, expected.begin() + static_cast<std::ptrdiff_t>(row) * width)) continue;
      changed.first = std::min(changed.first, row);
      changed.end = row + 1;
    }
    if (changed.first >= changed.end) changed = {};
    ASSERT_EQ(rows.first, changed.first) << i;
    ASSERT_EQ(rows.end, changed.end) << i;
  }
}

// A stroke across a 20,000-pixel-wide photo (the pointer moved far in one
// frame at a small fit): in 32 bits the projection overflows.
TEST(MaskBrush, LongStrokeAgainstThe64BitReference) {
  const int width = 20'001, height = 260;
  for (const auto& [ay, by] : {std::pair{30, 230}, std::pair{130, 130}}) {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height, 0), expected = mask;
    PaintMaskSegment({mask.data(), width, height}, 0, ay, 20'000, by, 25, MaskOperation::kAdd);
    ReferencePaint(expected, width, height, 0, ay, 20'000, by, 25, true);
    EXPECT_EQ(mask, expected);
    // Painted along the whole length, not only near its ends.
    EXPECT_EQ(mask[static_cast<std::size_t>((ay + by) / 2) * width + 10'000], 255);
  }
  EXPECT_EQ(PointSegmentDistanceSq(10'000, 100, 0, 0, 20'000, 0), 100 * 100);
  EXPECT_EQ(PointSegmentDistanceSq(30'000, 0, 0, 0, 20'000, 0), 10'000LL * 10'000);
}

TEST(MaskBrush, DistanceOfShortStrokesAsIn32Bits) {
  // The 32-bit arithmetic that short strokes always had.
  auto distance32 = [](int px, int py, int ax, int ay, int bx, int by) {
    const int dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    int nx = ax, ny = ay;
    if (len2 != 0) {
      const int t = ((px - ax) * dx + (py - ay) * dy) * 256 / len2;
      if (t > 256) nx = bx, ny = by;
      else if (t >= 0) nx = ax + t * dx / 256, ny = ay + t * dy / 256;
    }
    return (px - nx) * (px - nx) + (py - ny) * (py - ny);
  };
  std::mt19937 random(5);
  std::uniform_int_distribution<int> coordinate(-300, 300);
  for (int i = 0; i < 2000; ++i) {
    int v[6];
    for (int& c : v) c = coordinate(random);
    EXPECT_EQ(PointSegmentDistanceSq(v[0], v[1], v[2], v[3], v[4], v[5]), distance32(v[0], v[1], v[2], v[3], v[4], v[5]));
  }
  EXPECT_EQ(PointSegmentDistanceSq(5, 5, 0, 0, 0, 0), 50);    // a point, no segment
  EXPECT_EQ(PointSegmentDistanceSq(-3, 4, 0, 0, 10, 0), 25);  // before the start
  EXPECT_EQ(PointSegmentDistanceSq(5, -2, 0, 0, 10, 0), 4);   // beside the middle
}

// At the photo's borders and far outside it: nothing outside the mask is
// written (AddressSanitizer watches the bytes around it).
TEST(MaskBrush, BordersAndFarPointsStayInsideTheMask) {
  const int width = 7, height = 5;
  const struct {
    int ax, ay, bx, by;
  } segments[] = {{0, 0, 0, 0},       {6, 4, 6, 4},   {-3, 2, 9, 2},       {3, -50, 3, 60},
                  {-1000, -1000, -900, -900}, {1 << 30, 2, -(1 << 30), 3}, {3, 2, 1 << 30, 1 << 30}};
  for (const auto& s : segments) {
    std::vector<std::uint8_t> mask(width * height, 0);
    const MaskRows rows = PaintMaskSegment({mask.data(), width, height}, s.ax, s.ay, s.bx, s.by, 100,
                                           MaskOperation::kAdd);
    EXPECT_GE(rows.first, 0);
    EXPECT_LE(rows.end, height);
  }
  std::vector<std::uint8_t> corner(width * height, 0);
  PaintMaskSegment({corner.data(), width, height}, 6, 4, 6, 4, 2, MaskOperation::kAdd);
  EXPECT_EQ(corner[4 * width + 6], 255);
  EXPECT_EQ(corner[0], 0);
}

}  // namespace
}  // namespace tarsel
