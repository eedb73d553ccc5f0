#include "pixels/pixel_memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/huge_pages.h"

namespace tarsel {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// The blocks left to the process's end, reachable for a leak checker.
struct LeftBlocks {
  std::mutex mutex;
  std::vector<void*> blocks;
};

LeftBlocks& Left() {
  static auto* left = new LeftBlocks();  // never destroyed: the blocks stay reachable to the end
  return *left;
}

std::atomic<std::int64_t> bytesInUse{0};

void* Counted(void* block) {
  if (block != nullptr) bytesInUse += static_cast<std::int64_t>(malloc_usable_size(block));
  return block;
}

}  // namespace

void* AllocatePixelBlock(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < kLargePixelBlockBytes) return Counted(std::malloc(bytes));
  const std::size_t length = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (length < bytes) return nullptr;  // wrapped around
  // malloc maps a block this large on its own and unmaps it when it is
  // freed; aligned to 2 MiB it can become huge pages (see the header).
  void* block = Counted(std::aligned_alloc(kHugePageBytes, length));
  if (block != nullptr) platform::OfferForHugePages(block, length);
  return block;
}

PixelBlock AllocatePixelBytes(std::size_t bytes) {
  return PixelBlock(static_cast<std::uint8_t*>(AllocatePixelBlock(bytes)));
}

void FreePixelBlock(void* block) {
  if (block == nullptr) return;
  bytesInUse -= static_cast<std::int64_t>(PixelBlockCapacity(block));
  std::free(block);
}

std::int64_t PixelBlockBytesInUse() { return bytesInUse; }

std::size_t PixelBlockCapacity(const void* block) {
  return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

void LeavePixelBlockToExit(void* block) {
  if (block == nullptr) return;
  LeftBlocks& left = Left();
  std::lock_guard lock(left.mutex);
  try {
    left.blocks.push_back(block);
  } catch (...) {
    // Not listed: still never freed; only a leak checker would tell.
  }
}

}  // namespace tarsel
