// The processed view redrawn at another strength without blending the photo
// again. Where the darken blend clamps nothing, its result is linear in the
// strength, and so is the box average that the view shows of it: from the
// view at one strength, another strength moves each value by the difference
// times the average darkening at full strength. Two picture-sized planes,
// filled while the result is blended, then give the view at any strength in
// one pass over the picture's pixels alone. Under a picture pixel whose box
// the blend could clamp at some strength (a photo value outside 0..1, a
// network value below 0, a mask × network alpha outside 0..1, NaN), that
// pixel is blended from the photo again.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/blended_picture.h"
#include "pixels/box_average.h"
#include "pixels/darken_blend.h"
#include "pixels/image_buffer.h"
#include "pixels/pixel_job.h"

namespace tarsel {

struct StrengthPlanes {
  // Per picture pixel, R, G, B: the blend at `strength` averaged over its
  // box (the view's colours before the monitor transform).
  OwnedImage blended;
  float strength = 0.0f;
  // Per picture pixel, R, G, B: the darkening at full strength averaged over
  // its box; NaN where the box holds a pixel that the blend could clamp.
  OwnedImage darkening;
  // Per picture row: whether a pixel of it is NaN in `darkening`.
  std::vector<std::uint8_t> rowsToBlend;
  // Per picture pixel, of a photo with alpha: its alpha averaged over the
  // box, which no strength changes. Empty for an opaque photo.
  std::vector<float> alpha;

  // Planes for a picture of width × height (their contents undefined), with
  // the alpha plane when `withAlpha`. False, with the planes emptied, when
  // there is no memory for them.
  bool Allocate(int width, int height, bool withAlpha = false);
  void Release();
  // Whether the planes are of a picture of width × height, of a photo with
  // alpha (`withAlpha`) or without.
  bool Fit(int width, int height, bool withAlpha = false) const;
  // Keeps the alpha of picture row `y` from `row` (float RGBA).
  void KeepAlphaRow(const float* row, std::int64_t y);
};

// Picture row `y`, as AverageDisplayRow makes it from the `rowCount`
// result rows at `result` (3 floats a pixel, rows of `photoWidth` pixels),
// into `row` (float RGBA) and the planes' row (made at their strength), with
// the darkening at full strength of the same pixels (BlendDarkenRangeNoting,
// laid out as `result`); picture pixel x averages the photo columns
// columns[x]. Both are summed in one pass while they are in the cache.
void AverageRowIntoPlanes(const float* result, const float* darkening, std::int64_t rowCount,
                          std::int64_t photoWidth, const SourceSpan* columns, std::int64_t y, float* row,
                          StrengthPlanes& planes);

// Fills `to` (allocated at its own size, no larger than `from`'s either
// way, with alpha where `from` has it) from `from`: each value the average of
// the values of `from` under it (BoxAverageSpan's boxes), NaN where one of
// them is, at `from`'s strength. The planes of a smaller picture of the same
// blend, made from the planes alone: its pictures are within a level or two
// of those of planes filled at that size (boxes of unequal size weigh their
// pixels a little differently). Spread over `threads` threads by rows of
// `to`. False, with nothing written, when the planes do not fit that way.
bool ShrinkStrengthPlanes(const StrengthPlanes& from, StrengthPlanes& to, int threads = kPixelJobThreads);

// The picture that BlendIntoPicture makes at `blend`'s strength (within one
// 8-bit level: the sums are taken in another order), from planes filled with
// the same photo, network output and mask. Spread over `threads` threads by
// rows of the picture. False, with nothing written, when the planes do not
// fit the picture or the inputs are not ones BlendIntoPicture takes.
bool PictureFromStrengthPlanes(const StrengthPlanes& planes, const DarkenBlendInputs& blend, const ImageBuffer& photo,
                               const PictureRowTransform& transform, const ViewPicture& picture,
                               int threads = kPixelJobThreads);

}  // namespace tarsel
