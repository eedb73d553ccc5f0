/*
 * Stands in for the engine. SetDisplayImage stores an RGB copy of the photo as the result, and
 * GetOutputImage turns that result into 4-channel output with alpha 1. SetDisplayImage must run
 * first, because GetOutputImage dereferences `resultImage`.
 */
#include "test_support/photo_copy_engine.h"

namespace tarsel::test {

bool PhotoCopyEngine::SetDisplayImage(ImageBuffer& image) {
  resultImage = SharedImage(image.CopyAsRgb());
  resultComposed = true;
  return true;
}

bool PhotoCopyEngine::GetOutputImage(SharedImage& output, HostProgressCallback progressCallback) {
  ++outputRequests;
  // Progress is reported before the failure check, so a failing request still reports 99.
  if (progressCallback) progressCallback(this, 99.0f);
  if (failOutput) {
    ReportError("GetOutputImage error", "UpdateImage failed");
    return false;
  }
  // As the tool does: the result's colours, opaque.
  const ImageBuffer& result = *resultImage;
  if (!output.Allocate(result.width, result.height, 4)) return false;
  const ImageBuffer& pixels = *output;
  // The source stride is 3 and the output stride is 4. Pixel 2 reads result.data[6..8], writes
  // pixels.data[8..10], and sets alpha at [11].
  for (std::int64_t i = 0; i < result.PixelCount(); ++i) {
    for (int k = 0; k < 3; ++k) pixels.data[4 * i + k] = result.data[3 * i + k];
    pixels.data[4 * i + 3] = 1.0f;
  }
  return true;
}

}  // namespace tarsel::test
