// The per-photo work images: allocated when a photo is shown, released
// before the next one is loaded, by a stop and by the batch per entry.
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <new>
#include <set>
#include <utility>

#include "engine/photo_creator.h"
#include "engine/photo_engine.h"
#include "pixels/pixel_memory.h"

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
    engine.displayImage.FreeData();
    return true;
  }
  return engine.displayImage.Allocate(engine.displayWidth, engine.displayHeight, 4);
}

}  // namespace

bool PhotoEngine::AllocateWorkBuffers() {
  spareBlocks.PutBack(displayImage, mask);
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
  spareBlocks.PutBack(displayImage, mask);
  resultComposed = false;
  if (AllocateFullMask(mask, inputImage) && resultImage.Allocate(inputImage.width, inputImage.height, 3) &&
      AllocateDisplayImage(*this)) {
    return true;
  }
  ReportError(kAllocationError, "Not enough memory RAM!");
  return false;
}

void PhotoEngine::LeaveBlocksToExit() {
  StopProcessingThread(false);
  // First: a result that the save's output still shared would be freed by
  // the output, not left.
  saveSession.ReleaseOutput();
  for (OwnedImage* image : {&imageHandler.image, &imageHandler.nextImageBlock, &displayImage}) image->LeaveToExit();
  resultImage.LeaveToExit();
  spareBlocks.LeaveToExit();
  inputImage = ImageBuffer();  // its pixels were the image handler's
  resultComposed = false;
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

platform::MemoryToBeFreed PhotoEngine::MemoryOfOpenPhoto() const {
  platform::MemoryToBeFreed freed;
  if (spareBlocks.reuseBetweenPhotos || busyCounter != 0 || batchQueue.batchThreadActive.load(std::memory_order_acquire))
    return freed;
  // Each block once, however many hold it.
  std::set<const void*> counted;
  auto add = [&](const void* block, std::size_t bytes) {
    if (block != nullptr && counted.insert(block).second) freed.Add(block, bytes);
  };
  for (const ImageBuffer* image : std::initializer_list<const ImageBuffer*>{
           &imageHandler.image, &imageHandler.nextImageBlock, &*resultImage, &displayImage}) {
    add(image->data, PixelBlockCapacity(image->data));
  }
  add(mask.data(), mask.capacity());
  spareBlocks.ForEachBlock(add);
  if (networkOutput.data != nullptr && networkOutput.width > 0 && networkOutput.height > 0 && networkOutput.channels > 0) {
    add(networkOutput.data, static_cast<std::size_t>(networkOutput.width) * static_cast<std::size_t>(networkOutput.height) *
                                static_cast<std::size_t>(networkOutput.channels) * sizeof(float));
  }
  return freed;
}

void PhotoEngine::FreeImageBuffers(bool) {
  try {
    StopProcessingThread(false);
    processedTexture.Clear(textureReleaseList);
    unprocessedTexture.Clear(textureReleaseList);
    ReleaseLibraryImages();
    saveSession.ReleaseOutput();
    if (spareBlocks.reuseBetweenPhotos) {
      spareBlocks.Keep({imageHandler.image, imageHandler.nextImageBlock, resultImage, displayImage, mask});
    } else {
      spareBlocks.Release(imageHandler.nextImageBlock);
    }
    imageHandler.ReleaseAll();
    inputImage = ImageBuffer();  // its pixels were the image handler's
    zoomTarget = 1.0f;
    displayImage.FreeData();
    resultComposed = false;
    resultImage.Release();
    FreeMask(mask);
    maskSnapshot.Release();
    // The path stays: after a failed load it still names the previous photo
    // (and makes the next load free again).
    OnImageBuffersFreed();
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
  }
}

}  // namespace tarsel
