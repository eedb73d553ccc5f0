// The photo on screen: its display size, the display image in the
// monitor's colours and the two views made from it.
#include <mutex>
#include <thread>
#include <utility>

#include "engine/photo_engine.h"
#include "imagefiles/eight_bit_transform.h"
#include "pixels/display_image.h"

namespace tarsel {
namespace {

// The unprocessed picture: the photo in the monitor's colours, box-filtered
// to the display size. Each thread transforms only the few photo rows under
// the display row it makes, so no full-size copy of the photo in the
// monitor's colours is ever held. A photo already in the monitor's colours
// is shown as it is; one with alpha shows its transparency either way (only
// the colours go through the monitor's transform).
bool MakeUnprocessedPicture(PhotoEngine& engine) {
  const ImageHandler& handler = engine.imageHandler;
  const RgbTransforms transforms{handler.rgbTransform.get(), &handler.rgb8Transform};
  const int channels = engine.inputImage.channels;
  if (transforms.floats == nullptr && handler.rgb8Transform.transform == nullptr)
    return MakeDisplayImage(engine.inputImage, engine.displayImage);
  std::lock_guard lock(engine.imageLock);
  return MakeConvertedDisplayImage(engine.inputImage, engine.displayImage,
                                   [&](const float* source, float* rgb, std::int64_t count) {
                                     TransformRgbPixels(source, channels, rgb, count, transforms);
                                   });
}

}  // namespace

bool PhotoEngine::SetDisplayImage(ImageBuffer& image) {
  faceSizeMeasured = false;
  predictor.Invalidate();
  processingRunning = true;
  progress = 0.0f;  // the progress dialog opens for this photo's work, not the last one's
  inputImage = image;  // the header only: the pixels stay the image handler's
  faceInputWidth = faceInputHeight = kFaceSizeInputSide;
  // Made while this photo decoded, if it was: taken now or never, so that
  // no later photo finds them (the measurement takes the input, on any path
  // out of here it goes).
  const bool pictureMadeWhileDecoding = std::exchange(madeWhileDecoding.display, false);
  struct DroppedOnReturn {
    OwnedImage& image;
    ~DroppedOnReturn() { image = OwnedImage(); }
  } faceInputDropped{madeWhileDecoding.faceInput};

  const DisplaySize size = ComputeDisplaySize(inputImage.width, inputImage.height);
  displayWidth = size.width;
  displayHeight = size.height;
  displayScale = size.scale;

  // A failure leaves no half-made picture behind that a later frame or update
  // step would read or write.
  auto fail = [this] {
    processingRunning = false;
    inputImage = ImageBuffer();
    displayImage = OwnedImage();
    return false;
  };
  if (!inputImage.HasPixels() || !AllocateWorkBuffers()) return fail();
  maskSnapshot.MarkAll();  // a new mask, whatever its size

  if (hasPortraitScaleOptions) {
    faceSize = DetectFaceSize();
    const int tiles = ComputeTileCount();
    if (tiles != predictor.tileCount) predictor.tileCount = tiles;
  }
  const bool pictureMade = pictureMadeWhileDecoding && displayImage.HasPixels() &&
                           displayImage.width == displayWidth && displayImage.height == displayHeight;
  if (displayWanted && !pictureMade && !MakeUnprocessedPicture(*this)) return fail();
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
  MakeUnprocessedPicture(*this);
  UploadImageTexture(displayImage, unprocessedTexture);
}

void PhotoEngine::UpdateBandHeights() {
  const float s = uiScale;
  batchStripHeight = static_cast<int>(20.0f * s + 132.0f * s + 12.0f * s * 2.5f);
  bottomBarHeight = static_cast<int>(36.0f * s + 12.0f * s * 2.0f);
}

void PhotoEngine::RefreshView() {
  // The bands belong to the GUI thread, which draws with them and owns the UI
  // scale; the batch thread refreshes only the views.
  if (std::this_thread::get_id() == guiThreadId) UpdateBandHeights();
  if (!inputImage.HasPixels()) return;
  StopProcessingThread(false);
  // Until the worker has a result, the processed view shows the photo itself:
  // both views share one copy of its pixels.
  if (textureUploadsEnabled.load() && displayImage.channels == 4) {
    std::unique_ptr<Texture> processed = Texture::FromPixels(displayImage.data, displayImage.width, displayImage.height);
    std::unique_ptr<Texture> unprocessed = processed ? processed->SharingPixels() : nullptr;
    PutTexture(std::move(processed), processedTexture);
    PutTexture(std::move(unprocessed), unprocessedTexture);
  } else {
    UploadImageTexture(displayImage, processedTexture);
    UploadImageTexture(displayImage, unprocessedTexture);
  }
  predictor.Invalidate();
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
