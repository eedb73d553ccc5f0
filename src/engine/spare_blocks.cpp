#include "engine/spare_blocks.h"

#include <utility>

#include "pixels/pixel_memory.h"

namespace tarsel {
namespace {

// Keeps the block of `image`, if it has one, in `spare` (in place of an
// older one) and empties `image`.
void KeepSpare(OwnedImage& image, OwnedImage& spare) {
  if (image.data != nullptr) spare = std::move(image);
}

}  // namespace

void FreeMask(std::vector<std::uint8_t>& mask) { std::vector<std::uint8_t>().swap(mask); }

void SpareBlocks::PutBack(OwnedImage& display, std::vector<std::uint8_t>& mask) {
  if (display.data == nullptr) display = std::move(display_);
  display_ = OwnedImage();
  if (mask.empty()) std::swap(mask, mask_);
  FreeMask(mask_);
}

void SpareBlocks::Keep(const PhotoImages& images) {
  // A result blended over the photo took the photo's own block, in memory
  // already: that one is kept, and the result's untouched one goes with the
  // result.
  if (images.photo.data == nullptr) images.photo = images.result.Take();
  KeepSpare(images.photo, images.nextPhoto);
  KeepSpare(images.display, display_);
  if (images.mask.capacity() > 0) mask_ = std::exchange(images.mask, {});
}

void SpareBlocks::Release(OwnedImage& nextPhoto) {
  nextPhoto = OwnedImage();
  display_ = OwnedImage();
  FreeMask(mask_);
}

void SpareBlocks::LeaveToExit() { display_.LeaveToExit(); }

void SpareBlocks::ForEachBlock(const std::function<void(const void*, std::size_t)>& add) const {
  add(display_.data, PixelBlockCapacity(display_.data));
  add(mask_.data(), mask_.capacity());
}

}  // namespace tarsel
