/*
 * Keeps two display-size planes per picture: the blended result averaged over each photo box, and
 * the averaged darkening. A new strength is then shown by adding (kept strength − new strength) ×
 * darkening, without blending the photo again. Rows whose averaged darkening holds a NaN are
 * flagged. Only their NaN pixels are blended again from the photo, box by box.
 * AverageRowIntoPlanes fills one plane row from full-resolution rows, ShrinkStrengthPlanes
 * averages planes down to a smaller size, and PictureFromStrengthPlanes writes the picture.
 */
#include "pixels/strength_planes.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixels/display_image.h"
#include "pixels/parallel_rows.h"

namespace tarsel {
namespace {

// Picture pixel `out` (3 floats) as BlendIntoPicture makes it: the photo's
// box of `rows` × `columns` blended at the strength, then averaged in the
// same order.
void BlendBoxIntoPixel(const DarkenBlendInputs& blend, const ImageBuffer& photo, const SourceSpan& rows,
                       const SourceSpan& columns, std::vector<float>& scratch, float* out) {
  const std::int64_t width = columns.end - columns.begin, height = rows.end - rows.begin;
  // The box is held as 3-float pixels, so a 3×2 box needs 18 floats. The caller's scratch keeps
  // its capacity from one box to the next.
  scratch.resize(static_cast<std::size_t>(width * height * 3));
  for (std::int64_t r = 0; r < height; ++r) {
    const std::int64_t first = (rows.begin + r) * photo.width + columns.begin;
    float* line = scratch.data() + r * width * 3;
    // Each box row is copied as RGB, dropping a fourth photo channel, then blended in place. Base
    // and destination are the same line, and network and mask start at that row's first photo
    // pixel.
    CopyColours(photo.data + first * photo.channels, photo.channels, line, 3, width);
    DarkenBlendInputs inputs = blend;
    inputs.network = blend.network + first * blend.networkChannels;
    inputs.mask = blend.mask + first;
    inputs.base = inputs.destination = line;
    BlendDarkenRange(inputs, 0, width);
  }
  const SourceSpan whole{0, width};
  // A single span covering the whole box averages it into one pixel.
  AverageBoxRow(BoxRows<float>{scratch.data(), width * 3, height, 3, 3}, &whole, 1, out, 3);
}

// One picture row of `width` float RGBA pixels at `out` from its rows of
// the two planes: blended + (their strength − strength) × darkening, kept
// within 0..1; alpha 1.
void PictureRowAt(const float* blended, const float* darkening, float factor, std::int64_t width, float* out) {
  std::int64_t x = 0;
#if defined(__SSE2__)
  // A pixel's three values and the next pixel's first in one register (the
  // planes' blocks hold a pixel beyond the last), that fourth made alpha 1.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), factors = _mm_set1_ps(factor);
  // _mm_set_epi32 lists lanes from high to low, so lanes 0–2 are all ones and lane 3 is zero;
  // opaque holds 1.0 only in lane 3.
  const __m128 colours = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 opaque = _mm_andnot_ps(colours, one);
  // On the last x, the load reads one float past the row's last pixel. This loop uses up every
  // pixel, so the scalar loop below runs only without SSE2.
  for (; x < width; ++x, out += 4) {
    const __m128 value =
        _mm_add_ps(_mm_loadu_ps(blended + x * 3), _mm_mul_ps(factors, _mm_loadu_ps(darkening + x * 3)));
    // A NaN value comes through max and min unchanged, as it does in ClampToUnit.
    const __m128 clamped = _mm_min_ps(one, _mm_max_ps(zero, value));
    _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(colours, clamped), opaque));
  }
#endif
  for (; x < width; ++x, out += 4) {
    for (int k = 0; k < 3; ++k) out[k] = ClampToUnit(blended[x * 3 + k] + factor * darkening[x * 3 + k]);
    out[3] = 1.0f;
  }
}

}  // namespace

bool StrengthPlanes::Allocate(int width, int height, bool withAlpha) {
  try {
    if (blended.Allocate(width, height, 3) && darkening.Allocate(width, height, 3)) {
      rowsToBlend.assign(static_cast<std::size_t>(height), 0);
      if (withAlpha) {
        alpha.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      } else {
        // Swapping with an empty vector frees the capacity, which clear would keep; Fit then
        // expects an alpha size of 0.
        std::vector<float>().swap(alpha);
      }
      return true;
    }
  } catch (const std::bad_alloc&) {
    // emptied below, as after a failed block
  }
  // Any failure, thrown or returned, leaves every plane empty, so Fit stays false until a later
  // Allocate succeeds.
  Release();
  return false;
}

void StrengthPlanes::Release() {
  blended = OwnedImage();
  darkening = OwnedImage();
  std::vector<std::uint8_t>().swap(rowsToBlend);
  std::vector<float>().swap(alpha);
}

bool StrengthPlanes::Fit(int width, int height, bool withAlpha) const {
  const auto fits = [&](const ImageBuffer& plane) {
    return plane.HasPixels() && plane.width == width && plane.height == height && plane.channels == 3;
  };
  // For 1000×800 with alpha, Fit expects 800,000 alpha floats and 800 row flags.
  const std::size_t alphaSize = withAlpha ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
  return fits(blended) && fits(darkening) && rowsToBlend.size() == static_cast<std::size_t>(height) &&
         alpha.size() == alphaSize;
}

void StrengthPlanes::KeepAlphaRow(const float* row, std::int64_t y) {
  const std::int64_t width = blended.width;
  // `row` is an RGBA picture row, so every fourth float is an alpha; width alphas are kept per
  // row.
  float* kept = alpha.data() + y * width;
  for (std::int64_t x = 0; x < width; ++x) kept[x] = row[x * 4 + 3];
}

void AverageRowIntoPlanes(const float* result, const float* darkening, std::int64_t rowCount,
                          std::int64_t photoWidth, const SourceSpan* columns, std::int64_t y, float* row,
                          StrengthPlanes& planes) {
  const std::int64_t width = planes.blended.width;
  float* blended = planes.blended.data + y * width * 3;
  float* averageDarkening = planes.darkening.data + y * width * 3;
  bool toBlend = false;
  for (std::int64_t x = 0; x < width; ++x) {
    const SourceSpan span = columns[x];
    // Summed as AverageBoxRow sums: rows, then columns, in order.
    float blend[3] = {}, dark[3] = {};
    for (std::int64_t r = 0; r < rowCount; ++r) {
      // The inputs are rowCount full-width photo rows at 3 floats per pixel. Columns 4..6 of row r
      // are floats (r·W+4)·3 up to (r·W+6)·3.
      const std::int64_t first = (r * photoWidth + span.begin) * 3, end = (r * photoWidth + span.end) * 3;
      for (std::int64_t i = first; i < end; i += 3) {
        for (int k = 0; k < 3; ++k) {
          blend[k] += result[i + k];
          dark[k] += darkening[i + k];
        }
      }
    }
    // For example, 2 rows × 3 columns gives an area of 6.
    const float area = static_cast<float>(rowCount * (span.end - span.begin));
    for (int k = 0; k < 3; ++k) {
      row[x * 4 + k] = blended[x * 3 + k] = blend[k] / area;
      averageDarkening[x * 3 + k] = dark[k] / area;
    }
    row[x * 4 + 3] = 1.0f;
    // Only the first channel is tested; a NaN there flags the row for per-pixel blending in
    // PictureFromStrengthPlanes.
    toBlend = toBlend || std::isnan(averageDarkening[x * 3]);
  }
  planes.rowsToBlend[static_cast<std::size_t>(y)] = toBlend ? 1 : 0;
}

bool ShrinkStrengthPlanes(const StrengthPlanes& from, StrengthPlanes& to, int threads) {
  const std::int64_t fromWidth = from.blended.width, fromHeight = from.blended.height;
  const std::int64_t width = to.blended.width, height = to.blended.height;
  const bool withAlpha = !from.alpha.empty();
  // Both sets must already be allocated and agree on carrying alpha, and the destination may be no
  // larger in either direction.
  if (!from.Fit(from.blended.width, from.blended.height, withAlpha) ||
      !to.Fit(to.blended.width, to.blended.height, withAlpha) || width > fromWidth || height > fromHeight)
    return false;
  const std::vector<SourceSpan> columns = BoxAverageSpans(fromWidth, width);
  // The kept strength is copied, so the factor computed at display time stays the same.
  to.strength = from.strength;
  RunRowChunks(height, threads, kPictureRowsPerChunk, [&](std::int64_t firstRow, std::int64_t endRow) {
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      const SourceSpan rows = BoxAverageSpan(y, fromHeight, height);
      const std::int64_t count = rows.end - rows.begin;
      const std::int64_t first = rows.begin * fromWidth;
      AverageBoxRow(BoxRows<float>{from.blended.data + first * 3, fromWidth * 3, count, 3, 3}, columns.data(), width,
                    to.blended.data + y * width * 3, 3);
      float* darkening = to.darkening.data + y * width * 3;
      AverageBoxRow(BoxRows<float>{from.darkening.data + first * 3, fromWidth * 3, count, 3, 3}, columns.data(), width,
                    darkening, 3);
      if (withAlpha) {
        AverageBoxRow(BoxRows<float>{from.alpha.data() + first, fromWidth, count, 1, 1}, columns.data(), width,
                      to.alpha.data() + y * width, 1);
      }
      bool toBlend = false;
      // Flags are made again from the averaged darkening: one NaN in a box makes its sum and
      // average NaN.
      for (std::int64_t x = 0; x < width; ++x) toBlend = toBlend || std::isnan(darkening[x * 3]);
      to.rowsToBlend[static_cast<std::size_t>(y)] = toBlend ? 1 : 0;
    }
  });
  return true;
}

bool PictureFromStrengthPlanes(const StrengthPlanes& planes, const DarkenBlendInputs& blend, const ImageBuffer& photo,
                               const PictureRowTransform& transform, const ViewPicture& picture, int threads) {
  const bool withAlpha = photo.channels == 4;
  if (!CanBlendPicture(blend, photo, picture) || !planes.Fit(picture.width, picture.height, withAlpha)) return false;
  const std::int64_t width = picture.width;
  // For example, planes made at 0.8 and shown at 0.5 give 0.3, so each colour is blended + 0.3 ×
  // darkening.
  const float factor = planes.strength - blend.strength;
  const std::vector<SourceSpan> columns = BoxAverageSpans(photo.width, width);
  RunRowChunks(picture.height, threads, kPictureRowsPerChunk, [&](std::int64_t firstRow, std::int64_t endRow) {
    // Each chunk runner has its own row and scratch, reused across its rows.
    std::vector<float> row(static_cast<std::size_t>(width) * 4);
    std::vector<float> scratch;
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      const float* darkening = planes.darkening.data + y * width * 3;
      PictureRowAt(planes.blended.data + y * width * 3, darkening, factor, width, row.data());
      if (planes.rowsToBlend[static_cast<std::size_t>(y)] != 0) {
        const SourceSpan rows = BoxAverageSpan(y, photo.height, picture.height);
        for (std::int64_t x = 0; x < width; ++x) {
          // A NaN pixel is made by blending its photo box at blend.strength. This writes 3 floats
          // and leaves the 1.0 alpha written by PictureRowAt.
          if (std::isnan(darkening[x * 3])) BlendBoxIntoPixel(blend, photo, rows, columns[x], scratch, &row[x * 4]);
        }
      }
      if (withAlpha) {
        const float* alpha = planes.alpha.data() + y * width;
        // The kept alpha replaces the 1.0 that PictureRowAt wrote.
        for (std::int64_t x = 0; x < width; ++x) row[x * 4 + 3] = alpha[x];
      }
      PutPictureRow(row.data(), transform, picture, y);
    }
  });
  return true;
}

}  // namespace tarsel
