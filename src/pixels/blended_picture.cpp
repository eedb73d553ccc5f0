#include "pixels/blended_picture.h"

#include <vector>

#include "pixels/box_average.h"
#include "pixels/display_image.h"
#include "pixels/parallel_rows.h"
#include "pixels/pixel_clamp.h"

namespace tarsel {
namespace {

// Picture rows per chunk of work: small enough that the chunks even out
// between threads, large enough that taking one costs nothing.
constexpr std::int64_t kPictureRowsPerChunk = 4;

bool CanBlendIntoPicture(const DarkenBlendInputs& blend, const ImageBuffer& photo, const ImageBuffer& result,
                         const ViewPicture& picture) {
  if (blend.network == nullptr || blend.mask == nullptr || blend.networkChannels < 3) return false;
  if (!photo.HasPixels() || !result.HasPixels() || picture.rgba == nullptr) return false;
  if ((photo.channels != 3 && photo.channels != 4) || result.channels != 3) return false;
  if (photo.width != result.width || photo.height != result.height) return false;
  return picture.width >= 1 && picture.height >= 1 && picture.width <= photo.width && picture.height <= photo.height;
}

}  // namespace

bool BlendIntoPicture(const DarkenBlendInputs& blend, const ImageBuffer& photo, ImageBuffer& result,
                      const PictureRowTransform& transform, const ViewPicture& picture, int threads) {
  if (!CanBlendIntoPicture(blend, photo, result, picture)) return false;
  DarkenBlendInputs inputs = blend;
  // A 3-channel photo is blended straight into the result; the colours of a
  // 4-channel one are copied there first and blended in place.
  inputs.base = photo.channels == 3 ? photo.data : result.data;
  inputs.destination = result.data;
  const std::int64_t width = photo.width;
  const std::vector<SourceSpan> columns = BoxAverageSpans(width, picture.width);
  // A few picture rows at a time: the threads that get their cores to
  // themselves take more of them.
  RunRowChunks(picture.height, threads, kPictureRowsPerChunk, [&](std::int64_t firstRow, std::int64_t endRow) {
    std::vector<float> row(static_cast<std::size_t>(picture.width) * 4);
    for (std::int64_t y = firstRow; y < endRow; ++y) {
      // The picture is no larger than the photo, so the blocks of photo rows
      // under its rows neither overlap nor leave a row out.
      const SourceSpan rows = BoxAverageSpan(y, photo.height, picture.height);
      const std::int64_t first = rows.begin * width, end = rows.end * width;
      if (photo.channels != 3) {
        CopyColours(photo.data + first * photo.channels, photo.channels, result.data + first * 3, 3, end - first);
      }
      BlendDarkenRange(inputs, first, end);
      AverageDisplayRow(result.data + first * 3, rows.end - rows.begin, width, 3, columns.data(), row.data(),
                        picture.width);
      if (transform) transform(row.data(), picture.width);
      FloatsToBytesRounded(row.data(), picture.rgba + y * picture.width * 4, picture.width * 4);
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
