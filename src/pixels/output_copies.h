// Copies of the engine's work into a caller's image: the composed result as
// 3 or 4 channels, and the network's output as a colour-and-alpha layer for a
// host that blends it itself.
#pragma once

#include <cstdint>

#include "pixels/image_buffer.h"

namespace tarsel {

// Copies pixels [begin, end) of the 3- or 4-channel `result` into the 3- or
// 4-channel `destination`: R (1.0 when firstChannelOne), G, B with negative
// values raised to 0 and values above 1 kept; a 4-channel destination gets
// the result's alpha, or 1.0 from a 3-channel result.
void CopyResultRange(const ImageBuffer& result, ImageBuffer& destination, bool firstChannelOne, std::int64_t begin,
                     std::int64_t end);

// CopyResultRange over every pixel on up to 10 threads. False, with nothing
// written, unless both images have pixels at one size, 3 or 4 channels each.
bool CopyResultInto(const ImageBuffer& result, ImageBuffer& destination, bool firstChannelOne);

// Copies pixels [begin, end) of the 4-channel network output into the
// 4-channel `destination`: R (1.0 when firstChannelOne), G and B unchanged,
// alpha lowered to 1.0 when above it (never raised).
void CopyLayerRange(const float* network, ImageBuffer& destination, bool firstChannelOne, std::int64_t begin,
                    std::int64_t end);

// CopyLayerRange over every pixel of `destination` on up to 10 threads. False,
// with nothing written, unless the network output is given and the
// destination is a 4-channel image with pixels.
bool CopyLayerInto(const float* network, ImageBuffer& destination, bool firstChannelOne);

}  // namespace tarsel
