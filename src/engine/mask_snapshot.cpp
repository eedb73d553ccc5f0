/*
 * Keeps the worker's copy of the painted mask in step with the GUI thread's writes: writers mark
 * changed rows under Lock, and Take copies only those rows (or everything) into copy_ under the
 * same mutex, advancing generation_ whenever anything changed.
 */
#include "engine/mask_snapshot.h"

#include <algorithm>
#include <cstring>

namespace tarsel {

void MaskSnapshot::MarkRows(int first, int end) {
  if (first >= end) return;
  // An empty range means nothing is marked yet, so the new range replaces it; otherwise both merge
  // into one span, e.g. [5,8) then [2,4) gives [2,8).
  if (firstChanged_ >= endChanged_) {
    firstChanged_ = first;
    endChanged_ = end;
    return;
  }
  firstChanged_ = std::min(firstChanged_, first);
  endChanged_ = std::max(endChanged_, end);
}

void MaskSnapshot::ReadInPlace() {
  std::lock_guard lock(mutex_);
  inPlace_ = true;
  allChanged_ = true;  // what the next pass reads is no longer the copy
  copy_.reset();
}

const std::uint8_t* MaskSnapshot::Take(const std::vector<std::uint8_t>& mask, int width) {
  std::lock_guard lock(mutex_);
  if (inPlace_) {
    if (allChanged_ || firstChanged_ < endChanged_ || size_ != mask.size()) ++generation_;
    size_ = mask.size();
    allChanged_ = false;
    firstChanged_ = endChanged_ = 0;
    return mask.empty() ? nullptr : mask.data();
  }
  if (allChanged_ || size_ != mask.size() || width <= 0) {
    // size_ is zeroed before allocating, so a failed allocation returns early with allChanged_
    // still set, and the next Take retries a full copy.
    if (size_ != mask.size() || !copy_) {
      copy_.reset();
      size_ = 0;
      if (!mask.empty()) {
        copy_ = AllocatePixelBytes(mask.size());
        if (!copy_) return nullptr;
      }
      size_ = mask.size();
    }
    if (!mask.empty()) std::memcpy(copy_.get(), mask.data(), mask.size());
    ++generation_;
  } else if (firstChanged_ < endChanged_) {
    ++generation_;
    const std::size_t rowBytes = static_cast<std::size_t>(width);
    // Rows become byte offsets, clamped to the mask: width 10, rows [3,5) copy bytes 30..50.
    const std::size_t begin = std::min(static_cast<std::size_t>(firstChanged_) * rowBytes, mask.size());
    const std::size_t end = std::min(static_cast<std::size_t>(endChanged_) * rowBytes, mask.size());
    if (begin < end) std::memcpy(copy_.get() + begin, mask.data() + begin, end - begin);
  }
  allChanged_ = false;
  firstChanged_ = endChanged_ = 0;
  return copy_.get();
}

void MaskSnapshot::Release() {
  std::lock_guard lock(mutex_);
  copy_.reset();
  size_ = 0;
  ++generation_;
  allChanged_ = true;
  firstChanged_ = endChanged_ = 0;
}

std::uint64_t MaskSnapshot::Generation() {
  std::lock_guard lock(mutex_);
  return generation_;
}

}  // namespace tarsel
