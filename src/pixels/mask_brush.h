// The soft round brush of the mask: one stroke segment painted into the 8-bit
// mask (255 full effect, 0 none), adding or removing effect with full
// strength inside half the radius and falling linearly to nothing at the
// radius. Pure functions over a caller's buffer: no lock, no engine.
#pragma once

#include <cstdint>

namespace tarsel {

enum class MaskOperation { kAdd, kRemove };

// A mask of width × height bytes, row by row, top row first.
struct MaskPixels {
  std::uint8_t* bytes = nullptr;
  int width = 0;
  int height = 0;
};

// Rows [first, end) that a paint changed; empty (first == end) when it
// changed no pixel, as a brush over full effect or an eraser over none.
struct MaskRows {
  int first = 0;
  int end = 0;
};

// Stroke points further than this outside the mask are moved to it: no
// pointer is ever that far off a photo, and the distance arithmetic below
// stays far inside 64 bits.
constexpr int kStrokeCoordinateLimit = 1 << 24;

// Squared distance from pixel p to the segment a–b, with the nearest point on
// the segment found in 1/256 steps of its length and truncated to whole
// pixels. 64-bit throughout: a stroke of thousands of pixels overflows 32.
std::int64_t PointSegmentDistanceSq(std::int64_t px, std::int64_t py, std::int64_t ax, std::int64_t ay,
                                    std::int64_t bx, std::int64_t by);

// Paints the segment from a to b (a single disc when they are equal) with a
// brush of `radius` pixels (kept within 1..1000): every pixel whose distance d to
// the segment is within the radius changes by min(2f, 255), f = 255 − d ×
// 255 / radius with d and f truncated, clamped to 0..255. Pixels outside the
// mask are never touched. The rows it changed.
MaskRows PaintMaskSegment(MaskPixels mask, int ax, int ay, int bx, int by, int radius, MaskOperation operation);

}  // namespace tarsel
