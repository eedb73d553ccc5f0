/*
 * Copies either the engine's composed result or the raw network output into a caller's image, in
 * pixel ranges spread over threads by RunRowSlices. Each Into function checks the buffers before
 * any write and returns false when a check fails. The Range functions do the per-pixel work and
 * rely on those checks having passed.
 */
#include "pixels/output_copies.h"

#include "pixels/parallel_rows.h"
#include "pixels/pixel_job.h"

namespace tarsel {
namespace {

inline float NotNegative(float v) { return v < 0.0f ? 0.0f : v; }

bool HasThreeOrFourChannels(const ImageBuffer& image) { return image.channels == 3 || image.channels == 4; }

}  // namespace

void CopyResultRange(const ImageBuffer& result, ImageBuffer& destination, bool firstChannelOne, std::int64_t begin,
                     std::int64_t end) {
  // Strides are per pixel, so the two images may differ in channel count: with a 3-channel result
  // and a 4-channel destination, pixel 2 is read at float 6 and written at float 8.
  const int from = result.channels, to = destination.channels;
  for (std::int64_t i = begin; i < end; ++i) {
    const float* in = result.data + i * from;
    float* out = destination.data + i * to;
    out[0] = NotNegative(firstChannelOne ? 1.0f : in[0]);
    out[1] = NotNegative(in[1]);
    out[2] = NotNegative(in[2]);
    // A 3-channel destination gets no alpha, so the alpha of a 4-channel result is dropped.
    if (to == 4) out[3] = from == 4 ? in[3] : 1.0f;
  }
}

bool CopyResultInto(const ImageBuffer& result, ImageBuffer& destination, bool firstChannelOne) {
  if (!result.HasPixels() || !destination.HasPixels()) return false;
  if (!HasThreeOrFourChannels(result) || !HasThreeOrFourChannels(destination)) return false;
  if (result.width != destination.width || result.height != destination.height) return false;
  // The unit here is pixels, not rows. The size check above keeps every index i inside both
  // buffers.
  RunRowSlices(destination.PixelCount(), kPixelJobThreads, [&](std::int64_t begin, std::int64_t end) {
    CopyResultRange(result, destination, firstChannelOne, begin, end);
  });
  return true;
}

void CopyLayerRange(const float* network, ImageBuffer& destination, bool firstChannelOne, std::int64_t begin,
                    std::int64_t end) {
  for (std::int64_t i = begin; i < end; ++i) {
    // The network output is read as 4 floats per pixel. It must hold at least
    // destination.PixelCount() pixels, and only null is checked.
    const float* in = network + i * 4;
    float* out = destination.data + i * 4;
    out[0] = firstChannelOne ? 1.0f : in[0];
    out[1] = in[1];
    out[2] = in[2];
    // Unlike CopyResultRange, colours are copied without raising negatives, and alpha is only
    // limited from above.
    out[3] = in[3] > 1.0f ? 1.0f : in[3];
  }
}

bool CopyLayerInto(const float* network, ImageBuffer& destination, bool firstChannelOne) {
  if (network == nullptr || !destination.HasPixels() || destination.channels != 4) return false;
  RunRowSlices(destination.PixelCount(), kPixelJobThreads, [&](std::int64_t begin, std::int64_t end) {
    CopyLayerRange(network, destination, firstChannelOne, begin, end);
  });
  return true;
}

}  // namespace tarsel
