// What memory the editor's photo may use and keep. Within a run of photos
// one after another (a command-line folder, a batch: BlockReuseScope) each
// photo's blocks are kept for the next (spare_blocks.h); outside one they go
// with the photo; at the end of a run that the process's exit follows they
// are left to the exit. A photo about to replace the open one is weighed
// with the open one's memory counted as free.
#pragma once

#include <atomic>

#include "engine/spare_blocks.h"
#include "platform/available_memory.h"

namespace tarsel {

class PhotoEngine;

class PhotoMemoryPolicy {
 public:
  explicit PhotoMemoryPolicy(PhotoEngine& engine) : engine_(engine) {}
  PhotoMemoryPolicy(const PhotoMemoryPolicy&) = delete;
  PhotoMemoryPolicy& operator=(const PhotoMemoryPolicy&) = delete;

  // A run of photos begins: from now on a photo's blocks are kept for the next.
  void BeginRun() { spareBlocks_.reuseBetweenPhotos = true; }
  // The run ends: blocks are freed with their photos again, and what no
  // photo took goes now.
  void EndRun();
  // Each photo of a run is blended once and saved: the save lets its
  // network output go as soon as it has the result.
  bool WithinRun() const { return spareBlocks_.reuseBetweenPhotos; }

  // Before the engine's display image and mask are allocated (both empty):
  // they are offered the kept blocks, which they take when the sizes fit.
  void OfferKeptBlocks();
  // As the photo goes (the engine's FreeImageBuffers, before the images are
  // emptied): within a run its blocks are kept in place of older ones;
  // outside one the block kept for the next load goes too.
  void LetPhotoGo();
  // The memory that the engine's FreeImageBuffers gives back now: the
  // photo's blocks, its work images, the kept blocks and the network's
  // output, each block once. None while the worker or the batch thread may
  // be replacing them, or within a run, whose blocks stay.
  platform::MemoryToBeFreed OfOpenPhoto() const;
  // At the end of a run that the process's exit follows (the command line):
  // the photo-sized blocks are left to the exit, which unmaps all memory at
  // once, instead of being freed one by one first. The engine's images are
  // empty afterwards; nothing that writes or closes a file is skipped.
  void LeaveToExit();

 private:
  PhotoEngine& engine_;
  SpareBlocks spareBlocks_;
};

}  // namespace tarsel
