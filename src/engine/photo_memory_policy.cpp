/*
 * Each method works on the engine's images through engine_, and the run flag in spareBlocks_
 * decides the case: BeginRun raises it and EndRun lowers it, so between them LetPhotoGo keeps
 * blocks instead of freeing them and OfOpenPhoto counts nothing.
 */
#include "engine/photo_memory_policy.h"

#include <initializer_list>
#include <set>

#include "engine/photo_engine.h"
#include "pixels/pixel_memory.h"

namespace tarsel {

void PhotoMemoryPolicy::EndRun() {
  spareBlocks_.reuseBetweenPhotos = false;
  spareBlocks_.Release(engine_.imageHandler.nextImageBlock);
}

void PhotoMemoryPolicy::OfferKeptBlocks() { spareBlocks_.PutBack(engine_.displayImage, engine_.mask); }

void PhotoMemoryPolicy::LetPhotoGo() {
  PhotoEngine& e = engine_;
  if (WithinRun()) {
    spareBlocks_.Keep({e.imageHandler.image, e.imageHandler.nextImageBlock, e.resultImage, e.displayImage, e.mask});
  } else {
    spareBlocks_.Release(e.imageHandler.nextImageBlock);
  }
}

platform::MemoryToBeFreed PhotoMemoryPolicy::OfOpenPhoto() const {
  const PhotoEngine& e = engine_;
  platform::MemoryToBeFreed freed;
  // An empty result means none of the open photo's memory is reckoned as free.
  if (WithinRun() || e.busyCounter != 0 || e.batchQueue.batchThreadActive.load(std::memory_order_acquire)) return freed;
  // Each block once, however many hold it.
  std::set<const void*> counted;
  auto add = [&](const void* block, std::size_t bytes) {
    if (block != nullptr && counted.insert(block).second) freed.Add(block, bytes);
  };
  for (const ImageBuffer* image : std::initializer_list<const ImageBuffer*>{
           &e.imageHandler.image, &e.imageHandler.nextImageBlock, &*e.resultImage, &e.displayImage}) {
    // The size is the block's capacity, not what the image's current dimensions would need.
    add(image->data, PixelBlockCapacity(image->data));
  }
  add(e.mask.data(), e.mask.capacity());
  spareBlocks_.ForEachBlock(add);
  const CorvaneImage& output = e.networkOutput;
  // Multiplied in size_t, so a 4000 by 3000 output with 3 channels gives 144,000,000 bytes without
  // int overflow; a zero or negative dimension skips it.
  if (output.data != nullptr && output.width > 0 && output.height > 0 && output.channels > 0) {
    add(output.data, static_cast<std::size_t>(output.width) * static_cast<std::size_t>(output.height) *
                         static_cast<std::size_t>(output.channels) * sizeof(float));
  }
  return freed;
}

void PhotoMemoryPolicy::LeaveToExit() {
  PhotoEngine& e = engine_;
  // Joins the worker without raising the cancel flag, so no thread still writes into the images
  // left below.
  e.StopProcessingThread(false);
  // First: a result that the save's output still shared would be freed by
  // the output, not left.
  e.saveSession.ReleaseOutput();
  for (OwnedImage* image : {&e.imageHandler.image, &e.imageHandler.nextImageBlock, &e.displayImage}) {
    image->LeaveToExit();
  }
  e.resultImage.LeaveToExit();
  spareBlocks_.LeaveToExit();
  // Only the header is reset; the pixels belong to the image handler and are not freed here.
  e.inputImage = ImageBuffer();  // its pixels were the image handler's
  e.resultComposed = false;
}

}  // namespace tarsel
