#include "pixels/strength_planes.h"

#include <algorithm>
#include <cmath>
#include <new>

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
  scratch.resize(static_cast<std::size_t>(width * height * 3));
  for (std::int64_t r = 0; r < height; ++r) {
    const std::int64_t first = (rows.begin + r) * photo.width + columns.begin;
    float* line = scratch.data() + r * width * 3;
    CopyColours(photo.data + first * photo.channels, photo.channels, line, 3, width);
    DarkenBlendInputs inputs = blend;
    inputs.network = blend.network + first * blend.networkChannels;
    inputs.mask = blend.mask + first;
    inputs.base = inputs.destination = line;
    BlendDarkenRange(inputs, 0, width);
  }
  const SourceSpan whole{0, width};
  AverageBoxRow(BoxRows<float>{scratch.data(), width * 3, height, 3, 3}, &whole, 1, out, 3);
}

}  // namespace

bool StrengthPlanes::Allocate(int width, int height) {
  try {
    if (average.Allocate(width, height, 3) && darkening.Allocate(width, height, 3)) {
      rowsToBlend.assign(static_cast<std::size_t>(height), 0);
      return true;
    }
  } catch (const std::bad_alloc&) {
    // emptied below, as after a failed block
  }
  Release();
  return false;
}

void StrengthPlanes::Release() {
  average.FreeData();
  darkening.FreeData();
  std::vector<std::uint8_t>().swap(rowsToBlend);
}

bool StrengthPlanes::Fit(int width, int height) const {
  const auto fits = [&](const ImageBuffer& plane) {
    return plane.HasPixels() && plane.width == width && plane.height == height && plane.channels == 3;
  };
  return fits(average) && fits(darkening) && rowsToBlend.size() == static_cast<std::size_t>(height);
}

void AverageStrengthPlaneRow(const ImageBuffer& photo, const SourceSpan& rows, const SourceSpan* columns,
                             std::int64_t y, const float* darkening, StrengthPlanes& planes) {
  const std::int64_t width = photo.width, rowCount = rows.end - rows.begin;
  const std::int64_t pictureWidth = planes.average.width;
  AverageBoxRow(BoxRows<float>{photo.data + rows.begin * width * photo.channels, width * photo.channels, rowCount,
                               photo.channels, 3},
                columns, pictureWidth, planes.average.data + y * pictureWidth * 3, 3);
  float* averageDarkening = planes.darkening.data + y * pictureWidth * 3;
  AverageBoxRow(BoxRows<float>{darkening, width * 3, rowCount, 3, 3}, columns, pictureWidth, averageDarkening, 3);
  bool toBlend = false;
  for (std::int64_t x = 0; x < pictureWidth; ++x) toBlend = toBlend || std::isnan(averageDarkening[x * 3]);
  planes.rowsToBlend[static_cast<std::size_t>(y)] = toBlend ? 1 : 0;
}

bool PictureFromStrengthPlanes(const StrengthPlanes& planes, const DarkenBlendInputs& blend, const ImageBuffer& photo,
                               const PictureRowTransform& transform, const ViewPicture& picture, int threads) {
  if (!CanBlendPicture(blend, photo, picture) || !planes.Fit(picture.width, picture.height)) return false;
  const std::int64_t width = picture.width;
  const float strength = blend.strength;
  const std::vector<SourceSpan> columns = BoxAverageSpans(photo.width, width);
  RunRowChunks(picture.height, threads, kPictureRowsPerChunk, [&](std::int64_t firstRow, std::int64_t endRow) {
    std::vector<float> row(static_cast<std::size_t>(width) * 4);
    std::vector<float> scratch;
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      const float* average = planes.average.data + y * width * 3;
      const float* darkening = planes.darkening.data + y * width * 3;
      float* out = row.data();
      for (std::int64_t x = 0; x < width; ++x, out += 4) {
        for (int k = 0; k < 3; ++k) out[k] = ClampToUnit(average[x * 3 + k] - strength * darkening[x * 3 + k]);
        out[3] = 1.0f;
      }
      if (planes.rowsToBlend[static_cast<std::size_t>(y)] != 0) {
        const SourceSpan rows = BoxAverageSpan(y, photo.height, picture.height);
        for (std::int64_t x = 0; x < width; ++x) {
          if (std::isnan(darkening[x * 3])) BlendBoxIntoPixel(blend, photo, rows, columns[x], scratch, &row[x * 4]);
        }
      }
      PutPictureRow(row.data(), transform, picture, y);
    }
  });
  return true;
}

}  // namespace tarsel
