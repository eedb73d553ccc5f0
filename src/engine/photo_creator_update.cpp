// The tool's update step: the photo turned into the retouched result.
#include "engine/darken_blend.h"
#include "engine/display_image.h"
#include "engine/mask_preview.h"
#include "engine/network_output.h"
#include "engine/photo_creator.h"
#include "engine/pixel_job.h"
#include "imagefiles/color_transform.h"

namespace tarsel {
namespace {

constexpr const char* kProcessImageError = "Process Image Error";
constexpr int kBatchStateRunning = 3;
constexpr int kPredictionTileSize = 640;
constexpr int kPredictionOverlap = 192;

bool HasSize(const ImageBuffer& image, int width, int height, int channels) {
  return image.HasPixels() && image.width == width && image.height == height && image.channels == channels;
}

}  // namespace

bool PhotoCreator::UpdateImage(bool applyToDisplay, HostProgressCallback progressCallback, bool force) {
  // While the worker or the batch thread works on the images, the callers
  // that do not force (output requests, a monitor change) use what is there.
  if (!force && (busyCounter > 0 || BatchState() == kBatchStateRunning)) return true;
  if (!inputImage.HasPixels()) return false;
  const bool buffersFit = HasSize(resultImage, inputImage.width, inputImage.height, 3) &&
                          mask.size() == static_cast<std::size_t>(inputImage.PixelCount()) &&
                          HasSize(displayImage, displayWidth, displayHeight, 4);
  if (!buffersFit) {
    ReportError(kProcessImageError, "Not enough RAM");
    return false;
  }
  hostProgressCallback = std::move(progressCallback);

  if (!predictor.resultValid || PredictionOutdated() || !NetworkOutputFits(networkOutput, inputImage)) {
    if (!RunPrediction(kPredictionTileSize, kPredictionOverlap, false, nullptr)) return false;
  }
  // The mask as painted when this pass began: the GUI thread may paint on
  // while the pass reads it.
  const std::uint8_t* maskPixels = maskSnapshot.Take(mask, inputImage.width);
  const float strength = StrengthFraction(effectStrength);
  const int tool = maskTool;
  const bool paintingMask = applyToDisplay && (tool == kMaskToolBrush || tool == kMaskToolEraser);
  bool composed = false;
  if (previewMode || paintingMask) {
    // Straight into the display image, without the monitor transform; the
    // result stays as it was.
    composed = StartPreviewWorkers(inputImage, displayImage, networkOutput.data, maskPixels, strength,
                                   networkOutput.channels);
  } else {
    resultComposed = false;  // until the blend below has filled it
    composed = CopyImageConvertChannels(resultImage, inputImage) &&
               StartBlendWorkers(networkOutput.data, resultImage, resultImage, maskPixels, strength,
                                 networkOutput.channels);
    resultComposed = composed;
    if (composed && applyToDisplay) {
      composed = MakeDisplayImage(resultImage, displayImage);
      ColorTransformRgbaParallel(displayImage, displayImage, imageHandler.rgbaTransform);
    }
  }
  if (!composed) {
    processingRunning = false;
    ReportError(kProcessImageError, "Failed to compose the image");
    return false;
  }
  UploadImageTexture(displayImage, processedTexture);
  processingRunning = false;
  return true;
}

}  // namespace tarsel
