#include "pixels/blended_picture.h"

#include <vector>

#include "pixels/box_average.h"
#include "pixels/display_image.h"
#include "pixels/parallel_rows.h"
#include "pixels/pixel_clamp.h"
#include "pixels/strength_planes.h"

namespace tarsel {

bool CanBlendPicture(const DarkenBlendInputs& blend, const ImageBuffer& photo, const ViewPicture& picture) {
  if (blend.network == nullptr || blend.mask == nullptr || blend.networkChannels < 3) return false;
  if (!photo.HasPixels() || picture.rgba == nullptr || (photo.channels != 3 && photo.channels != 4)) return false;
  return picture.width >= 1 && picture.height >= 1 && picture.width <= photo.width && picture.height <= photo.height;
}

void PutPictureRow(float* row, const PictureRowTransform& transform, const ViewPicture& picture, std::int64_t y) {
  if (transform) transform(row, picture.width);
  FloatsToBytesRounded(row, picture.rgba + y * picture.width * 4, std::int64_t{picture.width} * 4);
}

bool BlendIntoPicture(const DarkenBlendInputs& blend, const ImageBuffer& photo, ImageBuffer& result,
                      const PictureRowTransform& transform, const ViewPicture& picture, int threads,
                      StrengthPlanes* planes) {
  if (!CanBlendPicture(blend, photo, picture) || !result.HasPixels() || result.channels != 3) return false;
  if (photo.width != result.width || photo.height != result.height) return false;
  if (planes != nullptr && !planes->Fit(picture.width, picture.height, photo.channels == 4)) return false;
  DarkenBlendInputs inputs = blend;
  // A 3-channel photo is blended straight into the result; the colours of a
  // 4-channel one are copied there first and blended in place.
  inputs.base = photo.channels == 3 ? photo.data : result.data;
  inputs.destination = result.data;
  const std::int64_t width = photo.width;
  const std::vector<SourceSpan> columns = BoxAverageSpans(width, picture.width);
  if (planes != nullptr) planes->strength = blend.strength;
  // A few picture rows at a time: the threads that get their cores to
  // themselves take more of them.
  RunRowChunks(picture.height, threads, kPictureRowsPerChunk, [&](std::int64_t firstRow, std::int64_t endRow) {
    std::vector<float> row(static_cast<std::size_t>(picture.width) * 4);
    std::vector<float> darkening;
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      // The picture is no larger than the photo, so the blocks of photo rows
      // under its rows neither overlap nor leave a row out.
      const SourceSpan rows = BoxAverageSpan(y, photo.height, picture.height);
      const std::int64_t first = rows.begin * width, end = rows.end * width;
      if (photo.channels != 3) {
        CopyColours(photo.data + first * photo.channels, photo.channels, result.data + first * 3, 3, end - first);
      }
      if (planes != nullptr) {
        darkening.resize(static_cast<std::size_t>(end - first) * 3);
        BlendDarkenRangeNoting(inputs, first, end, darkening.data());
        AverageRowIntoPlanes(result.data + first * 3, darkening.data(), rows.end - rows.begin, width, columns.data(),
                             y, row.data(), *planes);
      } else {
        BlendDarkenRange(inputs, first, end);
        AverageDisplayRow(result.data + first * 3, rows.end - rows.begin, width, 3, columns.data(), row.data(),
                          picture.width);
      }
      // The retouch changes the colours only: the picture is as transparent
      // as the photo.
      if (photo.channels == 4) {
        AverageAlphaRow(photo.data + first * 4, rows.end - rows.begin, width, columns.data(), row.data(),
                        picture.width);
        if (planes != nullptr) planes->KeepAlphaRow(row.data(), y);
      }
      PutPictureRow(row.data(), transform, picture, y);
    }
  });
  return true;
}

bool ConvertToPicture(const ImageBuffer& image, const ViewPicture& picture, int threads) {
  if (!image.HasPixels() || image.channels != 4 || picture.rgba == nullptr) return false;
  if (image.width != picture.width || image.height != picture.height) return false;
  const std::int64_t rowValues = std::int64_t{picture.width} * 4;
  RunRowChunks(picture.height, threads, kPictureRowsPerChunk, [&](std::int64_t firstRow, std::int64_t endRow) {
    FloatsToBytesRounded(image.data + firstRow * rowValues, picture.rgba + firstRow * rowValues,
                         (endRow - firstRow) * rowValues);
  });
  return true;
}

}  // namespace tarsel
