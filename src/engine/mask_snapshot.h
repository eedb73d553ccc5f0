// The mask as the blend reads it. The user paints the mask on the GUI thread
// while the processing worker blends with it, so the worker never reads the
// painted bytes directly: every writer changes them under this lock and says
// which rows it changed, and the worker, at the start of a pass, copies those
// rows under the same lock into a copy of its own that it then reads without
// the lock. A pass therefore sees either all of a brush segment, fill or
// inversion or none of it, and the lock is held only for the rows that
// changed since the last pass.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "pixels/pixel_memory.h"

namespace tarsel {

class MaskSnapshot {
 public:
  // Held while the mask's bytes are written.
  [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
  // With the lock held: rows [first, end) of the mask were written.
  void MarkRows(int first, int end);
  // With the lock held, or while no pass runs: the whole mask is new.
  void MarkAll() { allChanged_ = true; }

  // The mask `width` bytes wide as it is now, in the snapshot's own copy
  // (one byte per pixel), valid until the next Take or Release. Only the rows
  // written since the last call are copied; all of them after MarkAll or
  // when the mask's size changed. Any thread, one at a time. nullptr when
  // there is no memory for a new copy (the next call tries again).
  const std::uint8_t* Take(const std::vector<std::uint8_t>& mask, int width);
  // From now on no thread paints the mask while a pass reads it (there is no
  // window): Take hands out the mask itself, and no copy of its size is made.
  void ReadInPlace();
  // Frees the copy (the photo is closed).
  void Release();
  // Counts the copies that differ from the one before: it changes with
  // every Take that found the mask written, and with Release. What is made
  // from one copy stays good while the generation stays the same.
  std::uint64_t Generation();

 private:
  std::mutex mutex_;
  // A block of the pixel allocator, so that a photo-sized copy gets huge
  // pages where the kernel gives them instead of faulting in 4 KiB at a time.
  PixelBlock copy_;
  std::size_t size_ = 0;
  bool inPlace_ = false;
  bool allChanged_ = true;
  int firstChanged_ = 0;
  int endChanged_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace tarsel
