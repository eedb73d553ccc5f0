// The photo on screen: its display size, its copy in the monitor's colours,
// the display image and the two views made from it.
#include <mutex>
#include <thread>

#include "engine/display_image.h"
#include "engine/photo_engine.h"
#include "imagefiles/color_transform.h"

namespace tarsel {
namespace {

constexpr const char* kNotEnoughRam = "Not enough RAM to process the image!";

// Fills `colourCopy` (allocated at the input's size, 3 channels) from the
// input transformed into the monitor's colours.
void TransformForMonitor(PhotoEngine& engine) {
  CopyImageConvertChannels(engine.colourCopy, engine.inputImage);
  std::lock_guard lock(engine.imageLock);
  ColorTransformRgbParallel(engine.colourCopy, engine.colourCopy, engine.imageHandler.rgbTransform);
}

}  // namespace

bool PhotoEngine::SetDisplayImage(ImageBuffer& image) {
  faceSizeMeasured = false;
  predictor.resultValid = false;
  processingRunning = true;
  inputImage = image;  // the header only: the pixels stay the image handler's
  faceInputWidth = faceInputHeight = 256;

  const DisplaySize size = ComputeDisplaySize(inputImage.width, inputImage.height);
  displayWidth = size.width;
  displayHeight = size.height;
  displayScale = size.scale;

  // A failure leaves no half-made picture behind that a later frame or update
  // step would read or write.
  auto fail = [this] {
    processingRunning = false;
    inputImage = ImageBuffer();
    colourCopy.FreeData();
    displayImage.FreeData();
    return false;
  };
  if (!inputImage.HasPixels() || !AllocateWorkBuffers()) return fail();
  maskSnapshot.MarkAll();  // a new mask, whatever its size

  if (hasPortraitScaleOptions) {
    faceSize = DetectFaceSize();
    const int tiles = ComputeTileCount();
    if (tiles != predictor.tileCount) predictor.tileCount = tiles;
  }

  const ImageBuffer* picture = &inputImage;
  if (imageHandler.rgbTransform != nullptr) {
    if (!colourCopy.Allocate(inputImage.width, inputImage.height, 3)) {
      ReportError("Load Texture Error", kNotEnoughRam);
      return fail();
    }
    TransformForMonitor(*this);
    picture = &colourCopy;
  } else {
    colourCopy.FreeData();  // a copy made for an earlier photo
  }
  if (!MakeDisplayImage(*picture, displayImage)) return fail();
  return OnImageBuffersReady();
}

void PhotoEngine::UpdateMonitorProfile() {
  bool failed = false;
  std::string message;
  const std::vector<std::uint8_t> photoProfile = imageHandler.iccProfile;
  imageHandler.SetupColorManagement(photoProfile.data(), photoProfile.size(), window, failed, message);
  if (failed) ReportError("Monitor Profile Error", message);
  if (!imageHandler.monitorProfileChanged) return;

  if (!inputImage.HasPixels() || !displayImage.HasPixels()) return;
  if (!colourCopy.HasPixels() && !colourCopy.Allocate(inputImage.width, inputImage.height, 3)) {
    ReportError("Monitor Profile Error", kNotEnoughRam);
    return;
  }
  TransformForMonitor(*this);
  MakeDisplayImage(colourCopy, displayImage);
  UploadImageTexture(displayImage, unprocessedTexture);
}

void PhotoEngine::RefreshView() {
  // The bands belong to the GUI thread, which draws with them and owns the UI
  // scale; the batch thread refreshes only the views.
  if (std::this_thread::get_id() == guiThreadId) {
    const float s = uiScale;
    batchStripHeight = static_cast<int>(20.0f * s + 132.0f * s + 12.0f * s * 2.5f);
    bottomBarHeight = static_cast<int>(36.0f * s + 12.0f * s * 2.0f);
  }
  if (!inputImage.HasPixels()) return;
  StopProcessingThread(false);
  // Until the worker has a result, the processed view shows the photo itself.
  UploadImageTexture(displayImage, processedTexture);
  UploadImageTexture(displayImage, unprocessedTexture);
  predictor.resultValid = false;
}

void PhotoEngine::UploadImageTexture(const ImageBuffer& image, TextureSlot& slot) {
  if (!textureUploadsEnabled.load()) return;
  if (image.channels != 4) {
    ReportError("Load Texture Error", "Failed to create texture");
    return;
  }
  UploadTexture(image.data, slot, image.width, image.height);
}

}  // namespace tarsel
