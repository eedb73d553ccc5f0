// The engine's memory between photos. In a run of photos one after another
// (a command-line folder, a batch: see BlockReuseScope) the blocks of one
// photo's images are kept for the next photo's, which take them when their
// sizes fit: memory already mapped costs nothing, fresh memory costs the
// kernel a fault and a zeroing per page. Outside such a run nothing is kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixels/image_buffer.h"
#include "pixels/shared_image.h"

namespace tarsel {

// The images of one photo whose blocks are kept or taken back.
struct PhotoImages {
  OwnedImage& photo;
  // The block the next load fills (the image handler's).
  OwnedImage& nextPhoto;
  SharedImage& result;
  OwnedImage& display;
  std::vector<std::uint8_t>& mask;
};

class SpareBlocks {
 public:
  // Raised for a run of photos.
  std::atomic<bool> reuseBetweenPhotos{false};

  // Puts the kept display and mask blocks back into the empty images, whose
  // allocation then takes them when their sizes fit; kept blocks that are
  // not taken go.
  void PutBack(OwnedImage& display, std::vector<std::uint8_t>& mask);
  // As a photo goes within a run: its block (or the result's, when the
  // result took the photo's block), its display image's and its mask's are
  // kept in place of older ones and the images emptied. The result keeps a
  // block of its own: the blend writes it only after the prediction, whose
  // working memory is the peak of a photo; a fresh block stays out of memory
  // until then, a kept one would add its size to that peak.
  void Keep(const PhotoImages& images);
  // Frees every kept block, the next photo's among them.
  void Release(OwnedImage& nextPhoto);
  // Leaves the kept blocks to the process's exit (see OwnedImage::LeaveToExit).
  void LeaveToExit();
  // Calls `add` with each kept block and the bytes it holds.
  void ForEachBlock(const std::function<void(const void* block, std::size_t bytes)>& add) const;

 private:
  OwnedImage display_;
  std::vector<std::uint8_t> mask_;
};

// Frees the memory of a mask; `mask = {}` would only empty it, keeping its
// memory.
void FreeMask(std::vector<std::uint8_t>& mask);

}  // namespace tarsel
