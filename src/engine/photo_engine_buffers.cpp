// The per-photo work images: allocated when a photo is shown, released
// before the next one is loaded, by a stop and by the batch per entry.
#include <cstdio>
#include <exception>
#include <new>

#include "engine/photo_creator.h"
#include "engine/photo_engine.h"

namespace tarsel {
namespace {

constexpr const char* kAllocationError = "Allocation Error";

// The mask of a photo, every pixel at full effect; false when there is no
// memory for it.
bool AllocateFullMask(std::vector<std::uint8_t>& mask, const ImageBuffer& photo) {
  try {
    const auto pixels = static_cast<std::size_t>(photo.PixelCount());
    if (mask.capacity() / 2 > pixels) FreeMask(mask);  // a kept block far too large
    mask.assign(pixels, 255);
    return true;
  } catch (const std::bad_alloc&) {
    FreeMask(mask);
    return false;
  }
}

// The display image, when photos are shown at all.
bool AllocateDisplayImage(PhotoEngine& engine) {
  if (!engine.displayWanted) {
    engine.displayImage = OwnedImage();
    return true;
  }
  return engine.displayImage.Allocate(engine.displayWidth, engine.displayHeight, 4);
}

}  // namespace

bool PhotoEngine::AllocateWorkBuffers() {
  memoryPolicy.OfferKeptBlocks();
  resultComposed = false;
  // All three are attempted, so a failure frees nothing that was there.
  const bool maskAllocated = AllocateFullMask(mask, inputImage);
  const bool resultAllocated = resultImage.AllocateWithSpare(inputImage.width, inputImage.height, inputImage.channels, 1);
  const bool displayAllocated = AllocateDisplayImage(*this);
  if (maskAllocated && resultAllocated && displayAllocated) return true;
  ReportError(kAllocationError, "Not enough RAM to process the image!");
  return false;
}

bool PhotoCreator::AllocateWorkBuffers() {
  memoryPolicy.OfferKeptBlocks();
  resultComposed = false;
  if (AllocateFullMask(mask, inputImage) && resultImage.Allocate(inputImage.width, inputImage.height, 3) &&
      AllocateDisplayImage(*this)) {
    return true;
  }
  ReportError(kAllocationError, "Not enough memory RAM!");
  return false;
}

void PhotoEngine::ReleaseLibraryImages() {
  // The network output lives in the main instance's memory and goes with it.
  networkOutput = CorvaneImage{};
  try {
    for (const auto& library : libraries) {
      if (library && library->deallocateImage) library->deallocateImage(library->context);
    }
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());  // the remaining instances keep their images until the next prediction
  }
}

void PhotoEngine::FreeImageBuffers(bool) {
  try {
    StopProcessingThread(false);
    processedTexture.Clear(textureReleaseList);
    unprocessedTexture.Clear(textureReleaseList);
    ReleaseLibraryImages();
    saveSession.ReleaseOutput();
    memoryPolicy.LetPhotoGo();
    imageHandler.ReleaseAll();
    inputImage = ImageBuffer();  // its pixels were the image handler's
    zoomTarget = 1.0f;
    displayImage = OwnedImage();
    resultComposed = false;
    resultImage.Release();
    FreeMask(mask);
    maskSnapshot.Release();
    maskWork.Forget();  // nothing of the hand's work is left to lose
    // The path stays: after a failed load it still names the previous photo
    // (and makes the next load free again).
    OnImageBuffersFreed();
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
  }
}

}  // namespace tarsel
