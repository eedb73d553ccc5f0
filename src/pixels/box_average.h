// The box average that feeds the portrait-scale model: a photo of any size
// brought to the model's small RGB input.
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
