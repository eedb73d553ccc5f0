/*
 * Sizes and fills the on-screen picture. ComputeDisplaySize caps the size at kMaximumDisplaySide.
 * MakeDisplayImage and MakeConvertedDisplayImage box-average a 3- or 4-channel photo down to a
 * 4-channel display, spreading rows over threads with RunRowSlices. The column spans are computed
 * once per image and shared read-only by all threads, while each display row gets its own row span
 * from BoxAverageSpan. CopyImageConvertChannels and CopyColours move pixels between channel
 * layouts without resampling.
 */
#include "pixels/display_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixels/box_average.h"
#include "pixels/parallel_rows.h"

namespace tarsel {
DisplaySize ComputeDisplaySize(int width, int height) {
  DisplaySize size;
  // For 6000 × 4000 the scale is 0.5, giving 3000 × 2000; for 4500 × 100 the scale is about 0.6667
  // and the height 66.67 truncates to 66.
  if (width > kMaximumDisplaySide || height > kMaximumDisplaySide) {
    const float longer = static_cast<float>(height < width ? width : height);
    size.scale = static_cast<float>(kMaximumDisplaySide) / longer;
    size.width = static_cast<int>(static_cast<float>(width) * size.scale);
    size.height = static_cast<int>(static_cast<float>(height) * size.scale);
  } else {
    size.width = width;
    size.height = height;
  }
  // A very thin photo such as 9000 × 2 truncates to a height of 0, which is raised here to 1.
  size.width = std::max(size.width, 1);
  size.height = std::max(size.height, 1);
  return size;
}

bool CopyImageConvertChannels(ImageBuffer& destination, const ImageBuffer& source) {
  if (!source.HasPixels() || !destination.HasPixels()) return false;
  if (source.width != destination.width || source.height != destination.height) return false;
  if (source.channels == destination.channels) {
    // When both records share one block the pixels are already in place; memcpy over overlapping
    // memory would be undefined.
    if (source.data != destination.data) {
      std::memcpy(destination.data, source.data, static_cast<std::size_t>(source.ValueCount()) * sizeof(float));
    }
    return true;
  }
  // Differing layouts copy only three colour values, so a 1- or 2-channel image on either side is
  // refused.
  if (source.channels < 3 || destination.channels < 3) return false;
  CopyColours(source.data, source.channels, destination.data, destination.channels, source.PixelCount());
  return true;
}

void CopyColours(const float* source, int sourceChannels, float* destination, int destinationChannels,
                 std::int64_t count) {
  // Each pointer steps by its own channel count, so 3→4 and 4→3 both work; both blocks must hold
  // `count` pixels.
  for (std::int64_t p = 0; p < count; ++p, source += sourceChannels, destination += destinationChannels) {
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
  }
}

namespace {

bool CanMakeDisplayImage(const ImageBuffer& source, const ImageBuffer& destination) {
  return source.HasPixels() && destination.HasPixels() && (source.channels == 3 || source.channels == 4) &&
         destination.channels == 4;
}

}  // namespace

void AverageDisplayRow(const float* rows, std::int64_t rowCount, std::int64_t width, int channels,
                       const SourceSpan* columnSpans, float* out, std::int64_t displayWidth) {
  // The output stride is always 4. For a 3-channel source the fourth value of each output pixel is
  // not averaged, so the loop below fills it.
  AverageBoxRow(BoxRows<float>{rows, width * channels, rowCount, channels, channels}, columnSpans, displayWidth, out,
                4);
  if (channels == 4) return;
  for (std::int64_t column = 0; column < displayWidth; ++column) out[column * 4 + 3] = 1.0f;
}

void AverageAlphaRow(const float* rows, std::int64_t rowCount, std::int64_t width, const SourceSpan* columnSpans,
                     float* out, std::int64_t displayWidth) {
  // Both pointers are offset by 3, so only each pixel's alpha is averaged (one value per 4-float
  // pixel) into the output's alpha slot.
  AverageBoxRow(BoxRows<float>{rows + 3, width * 4, rowCount, 4, 1}, columnSpans, displayWidth, out + 3, 4);
}

void MakeDisplayRow(const ImageBuffer& source, ImageBuffer& destination, const SourceSpan* columnSpans,
                    std::int64_t row) {
  const std::int64_t width = source.width;
  // The source rows under this display row. The source pointer starts rows.begin full rows into
  // the photo.
  const SourceSpan rows = BoxAverageSpan(row, source.height, destination.height);
  AverageDisplayRow(source.data + rows.begin * width * source.channels, rows.end - rows.begin, width, source.channels,
                    columnSpans, destination.data + row * destination.width * 4, destination.width);
}

bool MakeDisplayImage(const ImageBuffer& source, ImageBuffer& destination, int threads) {
  if (!CanMakeDisplayImage(source, destination)) return false;
  const std::vector<SourceSpan> columns = BoxAverageSpans(source.width, destination.width);
  // Each slice writes only its own destination rows, so the slices need no lock.
  RunRowSlices(destination.height, threads, [&](std::int64_t firstRow, std::int64_t endRow) {
    for (std::int64_t row = firstRow; row < endRow; ++row) MakeDisplayRow(source, destination, columns.data(), row);
  });
  return true;
}

bool MakeConvertedDisplayImage(const ImageBuffer& source, ImageBuffer& destination, const RgbRowConverter& convert,
                               int threads) {
  if (!CanMakeDisplayImage(source, destination) || !convert) return false;
  const std::int64_t width = source.width;
  const std::vector<SourceSpan> columns = BoxAverageSpans(width, destination.width);
  RunRowSlices(destination.height, threads, [&](std::int64_t firstRow, std::int64_t endRow) {
    // One buffer per slice, reused across its rows. It holds only the current row block, so memory
    // grows with a few rows per thread, not with the photo.
    std::vector<float> converted;
    for (std::int64_t row = firstRow; row < endRow; ++row) {
      const SourceSpan rows = BoxAverageSpan(row, source.height, destination.height);
      const std::int64_t pixels = (rows.end - rows.begin) * width;
      converted.resize(static_cast<std::size_t>(pixels) * 3);
      convert(source.data + rows.begin * width * source.channels, converted.data(), pixels);
      float* out = destination.data + row * destination.width * 4;
      // The converted colours are averaged as 3 channels, which sets alpha to 1.0. For a 4-channel
      // source the call below must come after this one, because it overwrites that alpha with the
      // photo's.
      AverageDisplayRow(converted.data(), rows.end - rows.begin, width, 3, columns.data(), out, destination.width);
      if (source.channels == 4) {
        AverageAlphaRow(source.data + rows.begin * width * 4, rows.end - rows.begin, width, columns.data(), out,
                        destination.width);
      }
    }
  });
  return true;
}

}  // namespace tarsel
