#include "pixels/box_average.h"

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {

SourceSpan BoxAverageSpan(std::int64_t index, std::int64_t sourceSize, std::int64_t destinationSize) {
  SourceSpan span{index * sourceSize / destinationSize, (index + 1) * sourceSize / destinationSize};
  if (span.end >= sourceSize) {
    span.end = sourceSize;
    if (span.begin > sourceSize - 1) span.begin = sourceSize - 1;
  }
  if (span.end == span.begin) span.end = span.begin + 1;
  return span;
}

std::vector<SourceSpan> BoxAverageSpans(std::int64_t sourceSize, std::int64_t destinationSize) {
  std::vector<SourceSpan> spans(static_cast<std::size_t>(destinationSize > 0 ? destinationSize : 0));
  for (std::size_t i = 0; i < spans.size(); ++i) {
    spans[i] = BoxAverageSpan(static_cast<std::int64_t>(i), sourceSize, destinationSize);
  }
  return spans;
}

void DownscaleRowsByAveraging(const ImageBuffer& source, ImageBuffer& destination, std::int64_t firstRow,
                              std::int64_t endRow) {
  const std::int64_t sourceWidth = source.width;
  const int stride = source.channels;
  for (std::int64_t y = firstRow; y < endRow; ++y) {
    const SourceSpan rows = BoxAverageSpan(y, source.height, destination.height);
    for (std::int64_t x = 0; x < destination.width; ++x) {
      const SourceSpan columns = BoxAverageSpan(x, source.width, destination.width);
      float sum[3] = {0, 0, 0};
      for (std::int64_t r = rows.begin; r < rows.end; ++r) {
        const float* pixel = source.data + (r * sourceWidth + columns.begin) * stride;
        for (std::int64_t c = columns.begin; c < columns.end; ++c, pixel += stride) {
          sum[0] += pixel[0], sum[1] += pixel[1], sum[2] += pixel[2];
        }
      }
      const float count = static_cast<float>((rows.end - rows.begin) * (columns.end - columns.begin));
      float* out = destination.data + (y * destination.width + x) * 3;
      for (int k = 0; k < 3; ++k) out[k] = sum[k] / count;
    }
  }
}

bool DownscaleByAveraging(const ImageBuffer& source, ImageBuffer& destination) {
  if (!source.HasPixels() || !destination.HasPixels()) return false;
  if (destination.channels != 3 || source.channels < 3) return false;
  RunRowSlices(destination.height, kPixelJobThreads, [&](std::int64_t begin, std::int64_t end) {
    DownscaleRowsByAveraging(source, destination, begin, end);
  });
  return true;
}

}  // namespace tarsel
