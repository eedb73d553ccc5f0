#include "test_support/photo_copy_engine.h"

namespace tarsel::test {

bool PhotoCopyEngine::SetDisplayImage(ImageBuffer& image) {
  resultImage = image.CopyAsRgb();
  resultComposed = true;
  return true;
}

bool PhotoCopyEngine::GetOutputImage(ImageBuffer& output, HostProgressCallback progressCallback) {
  ++outputRequests;
  if (progressCallback) progressCallback(this, 99.0f);
  if (failOutput) {
    ReportError("GetOutputImage error", "UpdateImage failed");
    return false;
  }
  // As the tool does: the result's colours, opaque.
  if (!output.Allocate(resultImage.width, resultImage.height, 4)) return false;
  for (std::int64_t i = 0; i < resultImage.PixelCount(); ++i) {
    for (int k = 0; k < 3; ++k) output.data[4 * i + k] = resultImage.data[3 * i + k];
    output.data[4 * i + 3] = 1.0f;
  }
  return true;
}

}  // namespace tarsel::test
