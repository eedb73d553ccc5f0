/*
 * Wraps an OwnedImage in a shared_ptr so several holders can keep one block. Every call that
 * writes or hands out the block checks use_count first, so a block another holder reads is neither
 * reused nor given away.
 */
#include "pixels/shared_image.h"

#include <new>
#include <utility>

namespace tarsel {

const ImageBuffer SharedImage::kNone{};

SharedImage::SharedImage(OwnedImage image) : owner_(std::make_shared<OwnedImage>(std::move(image))) {}

ImageBuffer& SharedImage::Pixels() { return owner_ ? *owner_ : unallocated_; }

bool SharedImage::Allocate(std::int32_t width, std::int32_t height, std::int32_t channels) {
  return AllocateWithSpare(width, height, channels, 0);
}

bool SharedImage::AllocateWithSpare(std::int32_t width, std::int32_t height, std::int32_t channels,
                                    std::int32_t spare) {
  // A block that another holder reads stays as it is, with that holder.
  if (SharedWithOthers()) owner_.reset();
  // A new record is made on first use or after dropping a shared one; make_shared failing with
  // bad_alloc becomes false.
  if (!owner_) {
    try {
      owner_ = std::make_shared<OwnedImage>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (owner_->AllocateWithSpare(width, height, channels, spare)) return true;
  // A failed allocation also drops the record, which leaves the holder empty.
  owner_.reset();
  return false;
}

OwnedImage SharedImage::Exchange(OwnedImage image) {
  // A sole holder swaps in place, keeping its record, and hands the old image back to the caller.
  if (owner_ && !SharedWithOthers()) {
    std::swap(*owner_, image);
    return image;
  }
  // When shared, the other holders keep the old record and this holder starts a new one;
  // make_shared may throw here.
  owner_ = std::make_shared<OwnedImage>(std::move(image));
  return OwnedImage();
}

OwnedImage SharedImage::Take() {
  const std::shared_ptr<OwnedImage> owner = std::exchange(owner_, nullptr);
  // The exchange has already dropped this holder's share, so a block other holders still have
  // stays with them.
  if (!owner || owner.use_count() > 1) return OwnedImage();
  return std::move(*owner);
}

// Take gives an empty image for a shared block, so only an unshared block is kept to the end.
void SharedImage::LeaveToExit() { Take().LeaveToExit(); }

}  // namespace tarsel
