/*
 * Holds float RGBA pictures for drawing and passes them between threads. A producer puts its
 * newest one in a TextureSlot with Replace, and the drawing thread's SettleForDrawing uploads it
 * and makes it the shown one. Textures taken out of use wait in a TextureReleaseList until
 * ReleaseAll hands each to the releaser. Textures made by SharingPixels share one GpuShare, and so
 * one GPU texture name.
 */
#include "engine/texture_slot.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace tarsel {

std::unique_ptr<Texture> Texture::FromPixels(const float* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
  // Four floats per pixel: a 2 by 3 picture copies 24 floats. The sizes are widened before they
  // are multiplied.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::unique_ptr<float[]> pixels(new (std::nothrow) float[count]);
  std::shared_ptr<GpuShare> gpuShare(new (std::nothrow) GpuShare);
  if (!pixels || !gpuShare) return nullptr;
  std::copy(rgba, rgba + count, pixels.get());
  return std::unique_ptr<Texture>(new (std::nothrow) Texture(std::move(pixels), std::move(gpuShare), width, height));
}

std::unique_ptr<Texture> Texture::SharingPixels() const {
  if (!pixels_) return nullptr;
  return std::unique_ptr<Texture>(new (std::nothrow) Texture(pixels_, gpuShare_, width_, height_));
}

bool Texture::AdoptSharedGpuTexture() {
  if (gpuShare_->name == 0) return false;
  gpuName = gpuShare_->name;
  ++gpuShare_->users;
  return true;
}

void Texture::SetGpuTexture(std::uint32_t name) {
  gpuName = gpuShare_->name = name;
  gpuShare_->users = 1;
}

std::uint32_t Texture::LeaveGpuTexture() {
  const std::uint32_t name = std::exchange(gpuName, 0u);
  // A name that is not the shared one belongs to this texture alone and is handed back for
  // deletion. With two textures sharing name 7, the first to leave drops users from 2 to 1 and
  // gets 0; the last then gets 7, and the share is emptied.
  if (name == 0 || name != gpuShare_->name) return name;  // not the shared one: its own
  if (--gpuShare_->users > 0) return 0;
  *gpuShare_ = {};
  return name;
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
    // Swapped out under the lock so the releaser runs without it; the textures are destroyed when
    // `taken` goes out of scope.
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

TextureSlot::~TextureSlot() {
  Texture* newest = texture_.load();
  // After a settle the shown texture may also be the newest, and is deleted once.
  if (shown_ != newest) delete shown_;
  delete newest;
}

void TextureSlot::Replace(std::unique_ptr<Texture> texture, TextureReleaseList& releaseList) {
  std::lock_guard lock(mutex_);
  Texture* previous = texture_.exchange(texture.release(), std::memory_order_acq_rel);
  // The shown texture is still being drawn, so it is queued only when a later settle or clear
  // gives it up.
  if (previous != shown_) releaseList.Queue(std::unique_ptr<Texture>(previous));
}

void TextureSlot::Clear(TextureReleaseList& releaseList) {
  std::lock_guard lock(mutex_);
  Texture* newest = texture_.exchange(nullptr, std::memory_order_acq_rel);
  if (shown_ != newest) releaseList.Queue(std::unique_ptr<Texture>(shown_));
  shown_ = nullptr;
  releaseList.Queue(std::unique_ptr<Texture>(newest));
}

Texture* TextureSlot::SettleForDrawing(TextureReleaseList& releaseList, const std::function<bool(Texture&)>& upload) {
  Texture* newest = Peek();
  if (newest == nullptr) return nullptr;
  // A producer may replace `newest` meanwhile; it then waits in the release
  // list, which only this thread empties, so it stays valid for this frame.
  const bool uploaded = upload(*newest);
  std::lock_guard lock(mutex_);
  // Replaced during the upload: an uploaded texture is drawn for this frame only, and one whose
  // upload failed is not drawn.
  if (texture_.load(std::memory_order_acquire) != newest) return uploaded ? newest : nullptr;
  if (uploaded) {
    if (shown_ != newest) releaseList.Queue(std::unique_ptr<Texture>(shown_));
    shown_ = newest;
    return newest;
  }
  texture_.store(shown_, std::memory_order_release);
  releaseList.Queue(std::unique_ptr<Texture>(newest));
  return shown_;
}

}  // namespace tarsel
