/*
 * Prepares images for drawing: ComputeDisplaySize caps the longer side at kMaximumDisplaySide and
 * keeps the aspect ratio, MakeDisplayImage box-averages a 3- or 4-channel source into a 4-channel
 * destination of that size in parallel row slices, and CopyImageConvertChannels copies between
 * equally sized buffers, keeping only the colour values when the channel counts differ.
 */
#include "engine/display_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/box_average.h"
#include "imagefiles/parallel_rows.h"

namespace tarsel {
DisplaySize ComputeDisplaySize(int width, int height) {
  DisplaySize size;
  // Were the cap 3000, a 6000×4000 photo would get scale 0.5 and size 3000×2000; the products are
  // truncated toward zero.
  if (width > kMaximumDisplaySide || height > kMaximumDisplaySide) {
    const float longer = static_cast<float>(height < width ? width : height);
    size.scale = static_cast<float>(kMaximumDisplaySide) / longer;
    size.width = static_cast<int>(static_cast<float>(width) * size.scale);
    size.height = static_cast<int>(static_cast<float>(height) * size.scale);
  } else {
    size.width = width;
    size.height = height;
  }
  // Truncation gives 0 for a very thin side (1 row at scale 0.5), so both sides are held at 1 or
  // more.
  size.width = std::max(size.width, 1);
  size.height = std::max(size.height, 1);
  return size;
}

bool CopyImageConvertChannels(ImageBuffer& destination, const ImageBuffer& source) {
  if (!source.HasPixels() || !destination.HasPixels()) return false;
  if (source.width != destination.width || source.height != destination.height) return false;
  if (source.channels == destination.channels) {
    // A buffer copied onto itself is left as it is, since memcpy must not be given the same range
    // twice.
    if (source.data != destination.data) {
      std::memcpy(destination.data, source.data, static_cast<std::size_t>(source.ValueCount()) * sizeof(float));
    }
    return true;
  }
  // Past this point only the first three values of each pixel are copied, and a fourth destination
  // channel keeps what it held.
  if (source.channels < 3 || destination.channels < 3) return false;
  const std::int64_t pixels = source.PixelCount();
  for (std::int64_t p = 0; p < pixels; ++p) {
    const float* from = source.data + p * source.channels;
    float* to = destination.data + p * destination.channels;
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  }
  return true;
}

bool MakeDisplayImage(const ImageBuffer& source, ImageBuffer& destination, int threads) {
  if (!source.HasPixels() || !destination.HasPixels()) return false;
  if ((source.channels != 3 && source.channels != 4) || destination.channels != 4) return false;
  const std::int64_t sourceWidth = source.width, sourceHeight = source.height;
  const std::int64_t width = destination.width, height = destination.height;
  const int channels = source.channels;
  const bool hasAlpha = channels == 4;

  RunRowSlices(height, threads, [&](std::int64_t firstRow, std::int64_t endRow) {
    for (std::int64_t row = firstRow; row < endRow; ++row) {
      // The span of source rows averaged into this output row; the columns' span below bounds the
      // box.
      const SourceSpan rows = BoxAverageSpan(row, sourceHeight, height);
      float* out = destination.data + row * width * 4;
      for (std::int64_t column = 0; column < width; ++column, out += 4) {
        const SourceSpan columns = BoxAverageSpan(column, sourceWidth, width);
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::int64_t y = rows.begin; y < rows.end; ++y) {
          const float* in = source.data + (y * sourceWidth + columns.begin) * channels;
          for (std::int64_t x = columns.begin; x < columns.end; ++x, in += channels) {
            sum[0] += in[0];
            sum[1] += in[1];
            sum[2] += in[2];
            if (hasAlpha) sum[3] += in[3];
          }
        }
        // The divisor is the box's pixel count, so each output is the plain mean: spans of 2
        // columns and 3 rows give area 6.
        const float area = static_cast<float>((columns.end - columns.begin) * (rows.end - rows.begin));
        out[0] = sum[0] / area;
        out[1] = sum[1] / area;
        out[2] = sum[2] / area;
        // A 3-channel source has no alpha, so the result is opaque.
        out[3] = hasAlpha ? sum[3] / area : 1.0f;
      }
    }
  });
  return true;
}

}  // namespace tarsel
