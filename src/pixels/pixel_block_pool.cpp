/*
 * Keeps at most one spare block in a Spare record. Each handed-out block's deleter reaches that
 * record through a weak pointer, so a block given back after the pool is gone is simply freed.
 */
#include "pixels/pixel_block_pool.h"

#include <new>
#include <utility>

namespace tarsel {

std::shared_ptr<std::uint8_t[]> PixelBlockPool::Take(std::size_t size) {
  if (size == 0) return nullptr;
  PixelBlock block;
  {
    std::lock_guard lock(spare_->mutex);
    // Only an exact size match is reused. A spare of another size stays until a returning block
    // replaces it or Release frees it.
    if (spare_->size == size) {
      block = std::move(spare_->block);
      spare_->size = 0;
    }
  }
  if (!block) block = AllocatePixelBytes(size);
  if (!block) return nullptr;
  auto giveBack = [pool = std::weak_ptr<Spare>(spare_), size](std::uint8_t* bytes) {
    PixelBlock returned(bytes);
    const std::shared_ptr<Spare> spare = pool.lock();
    if (!spare) return;
    std::lock_guard lock(spare->mutex);
    std::swap(spare->block, returned);  // an older spare goes once the lock is let go
    spare->size = size;
  };
  try {
    return std::shared_ptr<std::uint8_t[]>(block.release(), giveBack);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the block went back to the pool
  }
}

void PixelBlockPool::Release() {
  // Declared before the lock, `block` is destroyed after the lock is let go, so the spare is freed
  // outside the mutex.
  PixelBlock block;
  std::lock_guard lock(spare_->mutex);
  block = std::move(spare_->block);
  spare_->size = 0;
}

std::size_t PixelBlockPool::SpareSize() const {
  std::lock_guard lock(spare_->mutex);
  return spare_->size;
}

}  // namespace tarsel
