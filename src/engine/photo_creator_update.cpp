// The tool's update step: the photo turned into the retouched result.
#include <functional>
#include <utility>

#include "engine/network_output.h"
#include "engine/photo_creator.h"
#include "imagefiles/color_transform.h"
#include "pixels/blended_picture.h"
#include "pixels/darken_blend.h"
#include "pixels/display_image.h"
#include "pixels/mask_preview.h"
#include "pixels/pixel_job.h"
#include "pixels/strength_planes.h"

namespace tarsel {
namespace {

constexpr const char* kProcessImageError = "Process Image Error";
constexpr int kPredictionTileSize = 640;
constexpr int kPredictionOverlap = 192;

bool HasSize(const ImageBuffer& image, int width, int height, int channels) {
  return image.HasPixels() && image.width == width && image.height == height && image.channels == channels;
}

}  // namespace

bool PhotoCreator::UpdateImage(bool applyToDisplay, HostProgressCallback progressCallback, bool force) {
  // While the worker or the batch thread works on the images, the callers
  // that do not force (output requests, a monitor change) use what is there.
  if (!force && (busyCounter > 0 || CurrentBatchState() == BatchState::kRunning)) return true;
  // Without a picture there is nothing to blend: no photo is loaded (and no
  // result composed), or the result took the photo's pixels (below).
  if (!inputImage.HasPixels()) return resultComposed;
  const bool buffersFit = HasSize(*resultImage, inputImage.width, inputImage.height, 3) &&
                          mask.size() == static_cast<std::size_t>(inputImage.PixelCount()) &&
                          (!displayWanted || HasSize(displayImage, displayWidth, displayHeight, 4));
  if (!buffersFit) {
    ReportError(kProcessImageError, "Not enough RAM");
    return false;
  }
  hostProgressCallback.Set(std::move(progressCallback));

  if (!predictor.resultValid || PredictionOutdated() || !NetworkOutputFits(networkOutput, inputImage)) {
    ++predictionsRun_;
    if (!RunPrediction(kPredictionTileSize, kPredictionOverlap, false, nullptr)) return false;
  }
  // The mask as painted when this pass began: the GUI thread may paint on
  // while the pass reads it.
  const std::uint8_t* maskPixels = maskSnapshot.Take(mask, inputImage.width);
  if (maskPixels == nullptr) {
    ReportError(kProcessImageError, "Not enough RAM");
    return false;
  }
  const float strength = StrengthFraction(effectStrength);
  const int tool = maskTool;
  // The mask preview is only ever a picture on screen: a step for a save, the
  // batch or a host blends the result whatever the screen shows meanwhile.
  const bool previewShown =
      applyToDisplay && (previewMode || tool == kMaskToolBrush || tool == kMaskToolEraser);
  const bool shown = displayWanted && textureUploadsEnabled.load();
  bool composed = false;
  if (previewShown) {
    // Straight into the display image, without the monitor transform; the
    // result stays as it was.
    composed = StartPreviewWorkers(inputImage, displayImage, networkOutput.data, maskPixels, strength,
                                   networkOutput.channels);
    if (composed && shown) {
      composed = PutProcessedPicture(processedPictureBlocks_, displayWidth, displayHeight, [this](const ViewPicture& p) {
        return ConvertToPicture(displayImage, p);
      });
    }
  } else if (applyToDisplay && shown) {
    composed = PutBlendedPicture(maskPixels, strength);
  } else {
    // No picture is made, and the view stays as it was: the display image
    // holds the unprocessed photo or the last mask preview, not this result.
    // A 3-channel photo is blended straight into the result; of a 4-channel
    // one the colours are taken first.
    const bool straight = inputImage.channels == 3;
    // Where nothing is shown (the command line) nothing blends the photo
    // again: the result is written over the photo's pixels, whose pages are
    // already in memory, instead of into fresh ones.
    const bool overPhoto = straight && !displayWanted && inputImage.data == imageHandler.image.data;
    ImageBuffer& result = resultImage.Pixels();
    resultComposed = false;  // until the blend below has filled it
    composed = (straight || CopyImageConvertChannels(result, inputImage)) &&
               StartBlendWorkers(networkOutput.data, straight ? inputImage : result,
                                 overPhoto ? imageHandler.image : result, maskPixels, strength,
                                 networkOutput.channels);
    if (composed && overPhoto) {
      // The photo's block holds the result now and moves to it: the photo
      // keeps its sizes, not its pixels. The result's own block, never
      // written, waits for the next photo.
      OwnedImage unwritten = resultImage.Exchange(std::move(imageHandler.image));
      if (imageHandler.nextImageBlock.data == nullptr) imageHandler.nextImageBlock = std::move(unwritten);
      inputImage.data = nullptr;
    }
    resultComposed = composed;
    resultStrength_ = strength;
  }
  if (!composed) {
    processingRunning = false;
    ReportError(kProcessImageError, "Failed to compose the image");
    return false;
  }
  progress = 1.0f;
  processingRunning = false;
  return true;
}

bool PhotoCreator::PutProcessedPicture(PixelBlockPool& blocks, int width, int height,
                                       const std::function<bool(const ViewPicture&)>& draw) {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::shared_ptr<std::uint8_t[]> block = blocks.Take(bytes);
  if (!block || !draw({block.get(), width, height})) return false;
  PutTexture(Texture::TakingBytes(std::move(block), width, height), processedTexture);
  return true;
}

bool PhotoCreator::MakeLivePlanes() {
  // A view that shows the photo at the display size or larger (zoomed in)
  // needs the display picture's every pixel.
  const std::optional<ShownSize> shown = ShownSmallerThanDisplay();
  if (!shown || !strengthPlanesSource_) return false;
  const bool withAlpha = inputImage.channels == 4;
  const bool fit = livePlanes_.Fit(shown->width, shown->height, withAlpha);
  if (fit && livePlanesSource_ == strengthPlanesSource_) return true;
  livePlanesSource_.reset();
  if (!fit && !livePlanes_.Allocate(shown->width, shown->height, withAlpha)) return false;
  if (!ShrinkStrengthPlanes(strengthPlanes_, livePlanes_)) return false;
  livePlanesSource_ = strengthPlanesSource_;
  return true;
}

bool PhotoCreator::PutLivePicture(const DarkenBlendInputs& blend, const PictureRowTransform& transform) {
  if (!StrengthDragged() || !MakeLivePlanes()) return false;
  return PutProcessedPicture(livePictureBlocks_, livePlanes_.blended.width, livePlanes_.blended.height,
                             [&](const ViewPicture& picture) {
                               return PictureFromStrengthPlanes(livePlanes_, blend, inputImage, transform, picture);
                             });
}

bool PhotoCreator::PutBlendedPicture(const std::uint8_t* maskPixels, float strength) {
  const DarkenBlendInputs blend{networkOutput.data, networkOutput.channels, nullptr, nullptr, maskPixels, strength};
  const PictureRowTransform transform =
      MonitorPictureTransform(imageHandler.rgbaTransform.get(), imageHandler.tabledTransform.get());
  const BlendSource source{inputImage.data, networkOutput.data, maskSnapshot.Generation(), predictionsRun_};
  const bool withAlpha = inputImage.channels == 4;
  if (strengthPlanesSource_ == source && strengthPlanes_.Fit(displayWidth, displayHeight, withAlpha)) {
    // Only the strength can have changed: the picture is made from the
    // planes, and the result is left to be blended by whatever reads it.
    // While the slider is dragged, at the size the view shows it.
    if (strength != resultStrength_) resultComposed = false;
    if (PutLivePicture(blend, transform)) return true;
    return PutProcessedPicture(processedPictureBlocks_, displayWidth, displayHeight, [&](const ViewPicture& picture) {
      return PictureFromStrengthPlanes(strengthPlanes_, blend, inputImage, transform, picture);
    });
  }
  resultComposed = false;  // until the blend below has filled it
  strengthPlanesSource_.reset();
  // Without memory for the planes every change blends the whole photo.
  StrengthPlanes* planes =
      strengthPlanes_.Fit(displayWidth, displayHeight, withAlpha) ||
              strengthPlanes_.Allocate(displayWidth, displayHeight, withAlpha)
          ? &strengthPlanes_
          : nullptr;
  const bool composed =
      PutProcessedPicture(processedPictureBlocks_, displayWidth, displayHeight, [&](const ViewPicture& picture) {
        return BlendIntoPicture(blend, inputImage, resultImage.Pixels(), transform, picture, kPixelJobThreads, planes);
      });
  if (composed && planes != nullptr) strengthPlanesSource_ = source;
  resultStrength_ = strength;
  resultComposed = composed;
  // The picture is on its way to the screen: the planes a drag of the
  // strength slider will use are made now, unless more work waits, so that
  // its first step is as quick as the others.
  if (composed && planes != nullptr && !predictor.processAgain) MakeLivePlanes();
  return composed;
}

void PhotoCreator::OnImageBuffersFreed() {
  processedPictureBlocks_.Release();
  livePictureBlocks_.Release();
  strengthPlanes_.Release();
  strengthPlanesSource_.reset();
  livePlanes_.Release();
  livePlanesSource_.reset();
}

}  // namespace tarsel
