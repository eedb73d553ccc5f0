#include "pixels/mask_brush.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarsel {
namespace {

constexpr int kMaxRadius = 1000;

// A closed interval of x, empty when lo > hi.
struct Span {
  double lo = 1.0;
  double hi = 0.0;
  bool Empty() const { return lo > hi; }
};

Span Hull(Span a, Span b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
}

Span Intersect(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// The x where lo ≤ slope × x + offset ≤ hi.
Span LinearBand(double slope, double offset, double lo, double hi) {
  if (slope == 0.0) return offset >= lo && offset <= hi ? Span{-1e300, 1e300} : Span{};
  double a = (lo - offset) / slope, b = (hi - offset) / slope;
  if (a > b) std::swap(a, b);
  return {a, b};
}

// The x of row y within `reach` of the segment a–b (a capsule, so one
// interval): the discs around both ends and the band between them.
Span CapsuleRow(double y, double ax, double ay, double bx, double by, double reach) {
  auto disc = [&](double cx, double cy) {
    const double dy = y - cy;
    if (std::abs(dy) > reach) return Span{};
    const double h = std::sqrt(reach * reach - dy * dy);
    return Span{cx - h, cx + h};
  };
  Span span = Hull(disc(ax, ay), disc(bx, by));
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  if (length2 > 0.0) {
    // Along the segment: 0 ≤ (p − a)·d ≤ |d|²; across it: |(p − a)×d| ≤ reach × |d|.
    const double across = reach * std::sqrt(length2);
    const Span along = LinearBand(dx, (y - ay) * dy - ax * dx, 0.0, length2);
    const Span beside = LinearBand(dy, -(y - ay) * dx - ax * dy, -across, across);
    span = Hull(span, Intersect(along, beside));
  }
  return span;
}

int ClampInt(double v, int lo, int hi) { return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi))); }

}  // namespace

std::int64_t PointSegmentDistanceSq(std::int64_t px, std::int64_t py, std::int64_t ax, std::int64_t ay,
                                    std::int64_t bx, std::int64_t by) {
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t length2 = dx * dx + dy * dy;
  std::int64_t nx = ax, ny = ay;
  if (length2 != 0) {
    const std::int64_t t = ((px - ax) * dx + (py - ay) * dy) * 256 / length2;
    if (t > 256) {
      nx = bx;
      ny = by;
    } else if (t >= 0) {
      nx = ax + t * dx / 256;
      ny = ay + t * dy / 256;
    }
  }
  return (px - nx) * (px - nx) + (py - ny) * (py - ny);
}

MaskRows PaintMaskSegment(MaskPixels mask, int ax, int ay, int bx, int by, int radius, MaskOperation operation) {
  if (mask.bytes == nullptr || mask.width <= 0 || mask.height <= 0) return {};
  auto limitCoordinate = [](int& v) { v = std::clamp(v, -kStrokeCoordinateLimit, kStrokeCoordinateLimit); };
  limitCoordinate(ax), limitCoordinate(ay), limitCoordinate(bx), limitCoordinate(by);
  radius = std::clamp(radius, 1, kMaxRadius);
  const float r = static_cast<float>(radius);
  const auto limit = static_cast<std::int64_t>(r * r);

  // The amount by whole distance: full up to half the radius, then falling.
  std::array<int, kMaxRadius + 1> amountAt{};
  for (int d = 0; d <= radius; ++d) {
    const float share = static_cast<float>(d * 255) / r;
    const int f = static_cast<int>(255.0 - static_cast<double>(share));
    amountAt[d] = f > 0 ? std::min(2 * f, 255) : 0;
  }

  const int x0 = ClampInt(std::min(ax, bx) - static_cast<double>(r), 0, mask.width - 1);
  const int x1 = ClampInt(std::max(ax, bx) + static_cast<double>(r), 0, mask.width - 1);
  const int y0 = ClampInt(std::min(ay, by) - static_cast<double>(r), 0, mask.height - 1);
  const int y1 = ClampInt(std::max(ay, by) + static_cast<double>(r), 0, mask.height - 1);
  // Only the pixels near the segment are measured, not its whole bounding
  // box: a long diagonal stroke would otherwise cost its length squared. The
  // measured nearest point lies within √2 of the segment, so every pixel
  // that the distance below accepts is within the radius + 2 of it.
  const double reach = static_cast<double>(r) + 2.0;
  MaskRows changed{y1 + 1, y0};
  for (int y = y0; y <= y1; ++y) {
    const Span span = CapsuleRow(y, ax, ay, bx, by, reach);
    if (span.Empty()) continue;
    const int first = std::max(x0, ClampInt(std::floor(span.lo), x0, x1 + 1));
    const int last = std::min(x1, ClampInt(std::ceil(span.hi), x0 - 1, x1));
    std::uint8_t* row = mask.bytes + static_cast<std::int64_t>(y) * mask.width;
    for (int x = first; x <= last; ++x) {
      const std::int64_t d2 = PointSegmentDistanceSq(x, y, ax, ay, bx, by);
      if (d2 > limit) continue;
      const int amount = amountAt[static_cast<int>(std::sqrt(static_cast<double>(d2)))];
      if (amount == 0) continue;
      const int v = row[x];
      const int painted = operation == MaskOperation::kAdd ? std::min(v + amount, 255) : std::max(v - amount, 0);
      if (painted == v) continue;
      row[x] = static_cast<std::uint8_t>(painted);
      changed.first = std::min(changed.first, y);
      changed.end = y + 1;
    }
  }
  if (changed.first >= changed.end) return {};
  return changed;
}

}  // namespace tarsel
