// An image whose block may have more than one holder at a time: the engine's
// result, which a save reads while the engine goes on with the photo. Every
// holder keeps the block alive and the last one to let go frees it, so no
// holder has to ask whether the pixels are its own before it lets go.
//
// The holder that allocates is the one that writes; a share only reads. An
// allocation while another holder still reads the block gives this holder a
// block of its own instead of reusing (and overwriting) the shared one.
#pragma once

#include <cstdint>
#include <memory>

#include "pixels/image_buffer.h"

namespace tarsel {

class SharedImage {
 public:
  SharedImage() = default;
  // Takes over the block of `image`. Throws std::bad_alloc when the holder's
  // own bookkeeping cannot be had (the block is then freed).
  explicit SharedImage(OwnedImage image);

  // The record of the pixels; an empty one when there are none.
  const ImageBuffer& operator*() const { return owner_ ? *owner_ : kNone; }
  const ImageBuffer* operator->() const { return &**this; }
  // The record to write the pixels through (an empty one when there are
  // none). Its block is allocated and freed only through this holder, never
  // through the record.
  ImageBuffer& Pixels();

  // As ImageBuffer::Allocate and AllocateWithSpare: the current block serves
  // when it fits and no other holder reads it. False, with this holder
  // empty, when there is no memory.
  bool Allocate(std::int32_t width, std::int32_t height, std::int32_t channels);
  bool AllocateWithSpare(std::int32_t width, std::int32_t height, std::int32_t channels, std::int32_t spare);

  // Another holder of the same pixels.
  SharedImage Share() const { return *this; }
  // Another holder reads the same block.
  bool SharedWithOthers() const { return owner_.use_count() > 1; }

  // Holds the block of `image` in place of its own, which it returns: empty
  // when another holder has it, which keeps it. Throws std::bad_alloc only
  // when this holder held nothing or shared its block and its bookkeeping
  // cannot be had.
  OwnedImage Exchange(OwnedImage image);
  // Lets go of the block: it goes now unless another holder still has it.
  void Release() { owner_.reset(); }
  // The block as an image of its own, when no other holder has it; else an
  // empty image, and this holder lets go of its share.
  OwnedImage Take();
  // As Release, but a block that no other holder has is kept until the
  // process ends (see OwnedImage::LeaveToExit).
  void LeaveToExit();

 private:
  static const ImageBuffer kNone;
  std::shared_ptr<OwnedImage> owner_;
  ImageBuffer unallocated_;  // what Pixels gives while there is no block; stays empty
};

}  // namespace tarsel
