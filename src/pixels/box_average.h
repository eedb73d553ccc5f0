// Pictures made smaller (or larger) by averaging the box of source pixels
// under each destination pixel: the portrait-scale model's small RGB input,
// the picture on screen and the thumbnail of a saved file.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/image_buffer.h"

namespace tarsel {

// The source block [begin, end) of destination row or column `index` when
// `sourceSize` source rows or columns map onto `destinationSize`: truncated
// proportional bounds, kept inside the source and at least one wide, so a
// smaller source repeats its pixels and a larger one is averaged in blocks.
// The display image's box filter uses the same blocks.
struct SourceSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  bool operator==(const SourceSpan&) const = default;
};
SourceSpan BoxAverageSpan(std::int64_t index, std::int64_t sourceSize, std::int64_t destinationSize);
// The blocks of every destination index 0 .. destinationSize − 1, worked out
// once for all the rows that a picture's columns are averaged in.
std::vector<SourceSpan> BoxAverageSpans(std::int64_t sourceSize, std::int64_t destinationSize);

// The source rows that one destination row averages, in samples of one kind.
template <typename Sample>
struct BoxRows {
  const Sample* first = nullptr;  // the first sample of the first row
  std::int64_t pitch = 0;         // samples from the start of one row to the next
  std::int64_t count = 0;         // how many rows
  int pixelStride = 0;            // samples from one pixel to the next
  int channels = 0;               // samples averaged of each pixel, its first 1 to 4
};

// Writes `width` destination pixels at `out`, one every `outStride` samples:
// pixel x averages, over every row of `rows`, the source pixels in columns
// columnSpans[x], each of its `channels` samples on its own. Samples of a
// destination pixel beyond `channels` are left alone. Float samples are
// summed in order (rows, then columns) and divided by the box's area; 8-bit
// samples are summed exactly and rounded to nearest.
template <typename Sample>
void AverageBoxRow(const BoxRows<Sample>& rows, const SourceSpan* columnSpans, std::int64_t width, Sample* out,
                   int outStride);
extern template void AverageBoxRow<float>(const BoxRows<float>&, const SourceSpan*, std::int64_t, float*, int);
extern template void AverageBoxRow<std::uint8_t>(const BoxRows<std::uint8_t>&, const SourceSpan*, std::int64_t,
                                                 std::uint8_t*, int);

// Fills destination rows [firstRow, endRow) of the 3-channel `destination`
// with the averages of the first three channels of `source` (whose own
// channel count is its pixel stride) over each pixel's source block.
void DownscaleRowsByAveraging(const ImageBuffer& source, ImageBuffer& destination, std::int64_t firstRow,
                              std::int64_t endRow);

// Fills the whole 3-channel `destination` (its width, height and data given)
// from `source`, in bands of rows on up to 10 threads. False, with nothing
// written, when either image has no pixels, the destination is not 3-channel
// or the source has fewer than 3 channels.
bool DownscaleByAveraging(const ImageBuffer& source, ImageBuffer& destination);

}  // namespace tarsel
