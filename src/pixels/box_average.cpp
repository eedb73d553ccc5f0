/*
 * Works out which source rows and columns each destination pixel covers, then averages those boxes
 * one destination row at a time. AverageBoxRow picks a channel-count-specific loop for 1 to 4
 * channels, built for float and 8-bit samples. DownscaleByAveraging splits the destination rows
 * into bands over threads, and each band writes only its own rows.
 */
#include "pixels/box_average.h"

#include <type_traits>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {

SourceSpan BoxAverageSpan(std::int64_t index, std::int64_t sourceSize, std::int64_t destinationSize) {
  // Truncated bounds: 10 source to 4 destination gives [0,2), [2,5), [5,7), [7,10); 2 source to 5
  // destination gives index 2 as [0,1) after the widening below.
  SourceSpan span{index * sourceSize / destinationSize, (index + 1) * sourceSize / destinationSize};
  // An index at or past the last destination one is pinned to the source's end, so its span never
  // reads beyond it.
  if (span.end >= sourceSize) {
    span.end = sourceSize;
    if (span.begin > sourceSize - 1) span.begin = sourceSize - 1;
  }
  // When the source is smaller, a span can come out empty; widening it to one pixel makes that
  // pixel repeat.
  if (span.end == span.begin) span.end = span.begin + 1;
  return span;
}

std::vector<SourceSpan> BoxAverageSpans(std::int64_t sourceSize, std::int64_t destinationSize) {
  // A destination size of zero or less yields no spans.
  std::vector<SourceSpan> spans(static_cast<std::size_t>(destinationSize > 0 ? destinationSize : 0));
  for (std::size_t i = 0; i < spans.size(); ++i) {
    spans[i] = BoxAverageSpan(static_cast<std::int64_t>(i), sourceSize, destinationSize);
  }
  return spans;
}

namespace {

template <typename Sample>
Sample AverageOf(std::conditional_t<std::is_floating_point_v<Sample>, Sample, std::uint32_t> sum, std::int64_t area) {
  if constexpr (std::is_floating_point_v<Sample>) {
    return sum / static_cast<Sample>(area);
  } else {
    // Adding half the divisor rounds half up: a sum of 5 over an area of 2 gives (5 + 1) / 2 = 3.
    const auto divisor = static_cast<std::uint32_t>(area);
    return static_cast<Sample>((sum + divisor / 2) / divisor);
  }
}

// AverageBoxRow with the channel count known to the compiler, so that the
// sums of a pixel stay in registers.
template <typename Sample, int Channels>
void AverageBoxRowOf(const BoxRows<Sample>& rows, const SourceSpan* columnSpans, std::int64_t width, Sample* out,
                     int outStride) {
  using Sum = std::conditional_t<std::is_floating_point_v<Sample>, Sample, std::uint32_t>;
  for (std::int64_t x = 0; x < width; ++x, out += outStride) {
    const SourceSpan columns = columnSpans[x];
    Sum sum[Channels] = {};
    for (std::int64_t r = 0; r < rows.count; ++r) {
      // Pixels are pixelStride samples apart, so any samples past `channels` (such as alpha) are
      // skipped.
      const Sample* in = rows.first + r * rows.pitch + columns.begin * rows.pixelStride;
      for (std::int64_t c = columns.begin; c < columns.end; ++c, in += rows.pixelStride) {
        for (int k = 0; k < Channels; ++k) sum[k] += in[k];
      }
    }
    const std::int64_t area = rows.count * (columns.end - columns.begin);
    for (int k = 0; k < Channels; ++k) out[k] = AverageOf<Sample>(sum[k], area);
  }
}

}  // namespace

template <typename Sample>
void AverageBoxRow(const BoxRows<Sample>& rows, const SourceSpan* columnSpans, std::int64_t width, Sample* out,
                   int outStride) {
  switch (rows.channels) {
    case 1: return AverageBoxRowOf<Sample, 1>(rows, columnSpans, width, out, outStride);
    case 2: return AverageBoxRowOf<Sample, 2>(rows, columnSpans, width, out, outStride);
    case 3: return AverageBoxRowOf<Sample, 3>(rows, columnSpans, width, out, outStride);
    case 4: return AverageBoxRowOf<Sample, 4>(rows, columnSpans, width, out, outStride);
    // For a channel count outside 1..4, nothing is written.
    default: return;
  }
}

template void AverageBoxRow<float>(const BoxRows<float>&, const SourceSpan*, std::int64_t, float*, int);
template void AverageBoxRow<std::uint8_t>(const BoxRows<std::uint8_t>&, const SourceSpan*, std::int64_t,
                                          std::uint8_t*, int);

void DownscaleRowsByAveraging(const ImageBuffer& source, ImageBuffer& destination, std::int64_t firstRow,
                              std::int64_t endRow) {
  const std::int64_t sourcePitch = std::int64_t{source.width} * source.channels;
  const std::vector<SourceSpan> columns = BoxAverageSpans(source.width, destination.width);
  for (std::int64_t y = firstRow; y < endRow; ++y) {
    const SourceSpan rows = BoxAverageSpan(y, source.height, destination.height);
    // The pixel stride is the source's own channel count, but only 3 channels are averaged, so a
    // fourth channel is dropped.
    const BoxRows<float> band{source.data + rows.begin * sourcePitch, sourcePitch, rows.end - rows.begin,
                              source.channels, 3};
    AverageBoxRow(band, columns.data(), destination.width, destination.data + y * destination.width * 3, 3);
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
