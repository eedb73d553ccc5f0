#include "engine/texture_slot.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace tarsel {

std::unique_ptr<Texture> Texture::FromPixels(const float* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::unique_ptr<float[]> pixels(new (std::nothrow) float[count]);
  if (!pixels) return nullptr;
  std::copy(rgba, rgba + count, pixels.get());
  return std::unique_ptr<Texture>(new (std::nothrow) Texture(std::move(pixels), width, height));
}

std::unique_ptr<Texture> Texture::SharingPixels() const {
  if (!pixels_) return nullptr;
  return std::unique_ptr<Texture>(new (std::nothrow) Texture(pixels_, width_, height_));
}

void TextureReleaseList::Queue(std::unique_ptr<Texture> texture) {
  if (!texture) return;
  std::lock_guard lock(mutex_);
  textures_.push_back(std::move(texture));
}

void TextureReleaseList::ReleaseAll(const GpuTextureReleaser& releaser) {
  std::vector<std::unique_ptr<Texture>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(textures_);
  }
  for (auto& texture : taken) {
    if (releaser) releaser(*texture);
  }
}

std::size_t TextureReleaseList::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return textures_.size();
}

void TextureSlot::Replace(std::unique_ptr<Texture> texture, TextureReleaseList& releaseList) {
  std::unique_ptr<Texture> previous(texture_.exchange(texture.release(), std::memory_order_acq_rel));
  releaseList.Queue(std::move(previous));
}

std::unique_ptr<Texture> TextureSlot::Take() {
  return std::unique_ptr<Texture>(texture_.exchange(nullptr, std::memory_order_acq_rel));
}

}  // namespace tarsel
