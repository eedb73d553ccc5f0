// The engine's work handed to callers: the composed result as a new image
// (the save and a host), copied into a caller's image, and the network's own
// output as a layer.
#include "engine/network_output.h"
#include "engine/photo_creator.h"
#include "engine/photo_engine.h"
#include "pixels/output_copies.h"

namespace tarsel {
namespace {

constexpr const char* kOutputImageError = "Output Image Error";

bool HasSizeOf(const ImageBuffer& image, const ImageBuffer& photo) {
  return image.HasPixels() && image.width == photo.width && image.height == photo.height;
}

}  // namespace

bool PhotoEngine::GetOutputImage(SharedImage& output, HostProgressCallback progressCallback) {
  // A running worker may be halfway through the result: wait for its pass.
  if (busyCounter > 0) StopProcessingThread(false);
  if (!UpdateImage(false, progressCallback, false)) {
    ReportError("GetOutputImage error", "UpdateImage failed");
    return false;
  }
  if (progressCallback) progressCallback(this, 99.0f);

  const ImageBuffer& photo = inputImage;
  const ImageBuffer& result = *resultImage;
  if (!HasSizeOf(result, photo)) {
    ReportError(kOutputImageError, "Image data is missing. Please check that you have enough RAM available");
    return false;
  }
  // An update step that did not run here (a batch or a worker owns the
  // processing) or failed without a word leaves an allocated but unfilled
  // result.
  if (!resultComposed) {
    ReportError(kOutputImageError, "The image has not been processed");
    return false;
  }
  // The save's own output needs no copy when the photo has no alpha to add
  // to the result: it reads the result's pixels.
  if (&output == &imageHandler.output && photo.channels == 3 && result.channels == 3) {
    output = resultImage.Share();
    return true;
  }
  if (!output.Allocate(photo.width, photo.height, 4)) {
    ReportError(kOutputImageError, "Failure to allocate image data. Please check that you have enough RAM available");
    return false;
  }
  if (!CopyResultInto(result, output.Pixels(), false)) {
    output.Release();
    ReportError(kOutputImageError, "Image data is missing. Please check that you have enough RAM available");
    return false;
  }
  return true;
}

bool PhotoEngine::GetResultImage(ImageBuffer& destination, bool firstChannelOne) {
  if (busyCounter > 0) StopProcessingThread(false);
  const ImageBuffer& photo = inputImage;
  if (!HasSizeOf(*resultImage, photo) || !HasSizeOf(destination, photo)) return false;
  // The window keeps the result only as far as the view needs it: a
  // strength change redraws the view from the strength planes, and the mask
  // preview (brush, eraser, "Hold to view mask") takes strokes and strength
  // changes without it. It is blended for the caller first, as for the
  // output image.
  if (!UpdateImage(false, {}, false) || !resultComposed) return false;
  return CopyResultInto(*resultImage, destination, firstChannelOne);
}

std::vector<ImageBuffer> PhotoEngine::GetExtraOutput(std::string) { return {}; }

bool PhotoCreator::GetLayerOutput(ImageBuffer& layer, bool firstChannelOne) {
  if (busyCounter > 0) StopProcessingThread(false);
  const ImageBuffer& photo = inputImage;
  if (!HasSizeOf(*resultImage, photo) || !HasSizeOf(layer, photo)) return false;
  if (!NetworkOutputFits(networkOutput, photo)) return false;
  return CopyLayerInto(networkOutput.data, layer, firstChannelOne);
}

}  // namespace tarsel
