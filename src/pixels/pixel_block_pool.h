// Memory for a picture that is made again and again at one size (the
// processed view, at every strength change or mask edit): each new picture
// is written into the block of the one before, whose pages are in memory
// already, instead of into fresh pages that the kernel would fault in and
// zero while the user waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "pixels/pixel_memory.h"

namespace tarsel {

class PixelBlockPool {
 public:
  // A block of `size` bytes: the block given back last when it has that size,
  // else a new one. nullptr when memory runs out. The block comes back to the
  // pool when its last owner lets go of it, on whichever thread that is; once
  // the pool is gone it is simply freed.
  std::shared_ptr<std::uint8_t[]> Take(std::size_t size);
  // Frees the block kept for the next picture.
  void Release();
  // The size of the block kept for the next picture; 0 when none is.
  std::size_t SpareSize() const;

 private:
  struct Spare {
    mutable std::mutex mutex;
    PixelBlock block;
    std::size_t size = 0;
  };
  std::shared_ptr<Spare> spare_ = std::make_shared<Spare>();
};

}  // namespace tarsel
