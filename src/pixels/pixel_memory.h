// The one allocator of the program's pixel blocks (photos, work images, the
// save's bitmap). A photo-sized block is mapped on its own, aligned to 2 MiB,
// and offered for transparent huge pages where the kernel can give them
// without compacting memory first (see platform/huge_pages.h): they cut a
// 24-megapixel photo's page faults from 70,000 to 150, while a huge page
// made by compaction cost about six times the 512 small pages it replaces on
// the virtual machines this program is measured on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarsel {

// Blocks of at least this many bytes are mapped on their own.
inline constexpr std::size_t kLargePixelBlockBytes = std::size_t{4} << 20;

// A block of at least `bytes` bytes with undefined contents, aligned for any
// pixel type; nullptr when there is no memory (or `bytes` is 0).
void* AllocatePixelBlock(std::size_t bytes);

// Frees a block of AllocatePixelBlock; nullptr does nothing.
void FreePixelBlock(void* block);

struct PixelBlockRelease {
  void operator()(std::uint8_t* block) const noexcept { FreePixelBlock(block); }
};
// A block of AllocatePixelBlock in bytes, freed with its owner: the pictures
// that are not float images (a save's bitmap, the processed view's picture).
using PixelBlock = std::unique_ptr<std::uint8_t[], PixelBlockRelease>;
// A PixelBlock of at least `bytes` bytes; empty when there is no memory.
PixelBlock AllocatePixelBytes(std::size_t bytes);

// The bytes the block can hold (at least what was asked for).
std::size_t PixelBlockCapacity(const void* block);

// The capacity of all blocks allocated and not freed.
std::int64_t PixelBlockBytesInUse();

// Keeps `block` until the process ends instead of freeing it: at the end of
// a run, unmapping the photos' memory block by block only delays the exit
// that unmaps everything at once. The block stays reachable (a leak checker
// does not count it).
void LeavePixelBlockToExit(void* block);

}  // namespace tarsel
