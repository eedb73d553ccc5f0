/*
 * Makes textures over float or 8-bit RGBA pixels, lets textures over the same pixels share one GPU
 * name, and passes textures between producers and the GUI thread. Every factory goes through Made,
 * which gives the texture a GpuShare of its own. SharingPixels copies that share, so a name that
 * SetGpuTexture records on one texture can be adopted by its siblings while any of them still
 * holds it. ReleaseAll destroys queued textures first, so the names their destruction queues are
 * deleted in the same call.
 */
#include "pixels/texture_slot.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "pixels/parallel_rows.h"
#include "pixels/pixel_clamp.h"
#include "pixels/thread_budget.h"

namespace tarsel {
namespace {

// Below a megabyte of floats a copy is quicker on its caller than handed out.
constexpr std::size_t kFloatsWorthThreads = std::size_t{1} << 18;

}  // namespace


std::unique_ptr<Texture> Texture::FromPixels(const float* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
  const std::size_t rowFloats = static_cast<std::size_t>(width) * 4;
  const std::size_t count = rowFloats * static_cast<std::size_t>(height);
  // The sizes are multiplied in size_t, so a large width × height does not overflow int. A failed
  // allocation gives nullptr instead of throwing.
  std::unique_ptr<float[]> pixels(new (std::nothrow) float[count]);
  if (!pixels) return nullptr;
  // A view of a large photo (3000 × 2000, 96 MB) lands in fresh pages: the
  // copy's time goes mostly to the kernel faulting them in, which several
  // threads do side by side. Icons and thumbnails are not worth a thread.
  const int threads = count >= kFloatsWorthThreads ? ProcessorThreads() : 1;
  // Each slice copies rows begin..end-1, at the same offset in both buffers.
  RunRowSlices(height, threads, [&](std::int64_t begin, std::int64_t end) {
    std::copy(rgba + begin * rowFloats, rgba + end * rowFloats, pixels.get() + begin * rowFloats);
  });
  return Made(std::move(pixels), nullptr, width, height);
}

// A failed allocation gives nullptr; the pixels then go with the argument's last owner.
std::unique_ptr<Texture> Texture::Made(std::shared_ptr<const float[]> pixels,
                                       std::shared_ptr<const std::uint8_t[]> bytes, int width, int height) {
  std::shared_ptr<GpuShare> gpuShare(new (std::nothrow) GpuShare);
  if (!gpuShare) return nullptr;
  return std::unique_ptr<Texture>(new (std::nothrow)
                                      Texture(std::move(pixels), std::move(bytes), std::move(gpuShare), width, height));
}

// After DropPixels there is nothing to share, so this gives nullptr once the upload has emptied
// the texture.
std::unique_ptr<Texture> Texture::SharingPixels() const {
  if (!HasPixels()) return nullptr;
  return std::unique_ptr<Texture>(new (std::nothrow) Texture(pixels_, bytes_, gpuShare_, width_, height_));
}

void GpuNameQueue::Queue(std::uint32_t name) noexcept {
  std::lock_guard lock(mutex_);
  try {
    names_.push_back(name);
  } catch (const std::bad_alloc&) {
  }
}

// Names queued after the swap wait for the next call.
std::vector<std::uint32_t> GpuNameQueue::TakeAll() {
  std::vector<std::uint32_t> taken;
  std::lock_guard lock(mutex_);
  taken.swap(names_);
  return taken;
}

// When make_shared fails no Held was built, so nothing queues `name`; the caller still owns it.
GpuTextureName GpuTextureName::Owning(std::uint32_t name, std::shared_ptr<GpuNameQueue> queue) {
  if (name == 0 || !queue) return {};
  try {
    return GpuTextureName(std::make_shared<const Held>(name, std::move(queue)));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// lock() gives null once the last holder has gone and queued the name, so a sibling never adopts a
// name that is waiting for deletion.
bool Texture::AdoptSharedGpuTexture() {
  std::shared_ptr<const GpuTextureName::Held> shared = gpuShare_->name.lock();
  if (!shared) return false;
  gpuName_ = GpuTextureName(std::move(shared));
  return true;
}

// An empty `name` empties the shared weak reference, so siblings then adopt nothing.
void Texture::SetGpuTexture(GpuTextureName name) {
  gpuName_ = std::move(name);
  gpuShare_->name = gpuName_.held_;
}

namespace {

std::unique_ptr<std::uint8_t[]> ByteSamples(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[count]);
}

}  // namespace

std::unique_ptr<Texture> Texture::FromPixels8(const float* rgba, int width, int height) {
  if (rgba == nullptr) return nullptr;
  std::unique_ptr<std::uint8_t[]> bytes = ByteSamples(width, height);
  if (!bytes) return nullptr;
  // ByteSamples has already refused non-positive sizes, so this count matches the buffer.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  for (std::size_t i = 0; i < count; ++i) bytes[i] = FloatToByteTruncated(rgba[i], 255.0f);
  return Made(nullptr, std::move(bytes), width, height);
}

std::unique_ptr<Texture> Texture::FromBytes(const std::uint8_t* rgba, int width, int height) {
  if (rgba == nullptr) return nullptr;
  std::unique_ptr<std::uint8_t[]> bytes = ByteSamples(width, height);
  if (!bytes) return nullptr;
  std::copy(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, bytes.get());
  return Made(nullptr, std::move(bytes), width, height);
}

std::unique_ptr<Texture> Texture::TakingBytes(std::shared_ptr<const std::uint8_t[]> rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
  return Made(nullptr, std::move(rgba), width, height);
}

// Null is ignored, so Replace and Clear may pass empty pointers.
void TextureReleaseList::Queue(std::unique_ptr<Texture> texture) {
  if (!texture) return;
  std::lock_guard lock(mutex_);
  textures_.push_back(std::move(texture));
}

GpuTextureName TextureReleaseList::OwnGpuName(std::uint32_t name) const {
  return GpuTextureName::Owning(name, gpuNames_);
}

// Textures are destroyed outside the lock, so producers can queue meanwhile.
void TextureReleaseList::ReleaseAll(const GpuNameDeleter& deleteName) {
  std::vector<std::unique_ptr<Texture>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(textures_);
  }
  taken.clear();  // the last holders of GPU names queue them here
  for (const std::uint32_t name : gpuNames_->TakeAll()) {
    // An empty deleter still empties the queue, so those names are not deleted.
    if (deleteName) deleteName(name);
  }
}

std::size_t TextureReleaseList::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return textures_.size();
}

void TextureSlot::Replace(std::unique_ptr<Texture> texture, TextureReleaseList& releaseList) {
  std::lock_guard lock(mutex_);
  std::unique_ptr<Texture> previous = std::exchange(newest_, std::move(texture));
  texture_.store(newest_.get(), std::memory_order_release);
  // The null check matters: with nothing on screen, shown_ is null and would match an empty slot.
  if (previous != nullptr && previous.get() == shown_) {
    // shown_ equals newest_ only after SettleForDrawing has queued shownBefore_, so this
    // assignment frees nothing.
    shownBefore_ = std::move(previous);
  } else {
    releaseList.Queue(std::move(previous));
  }
}

void TextureSlot::Clear(TextureReleaseList& releaseList) {
  std::lock_guard lock(mutex_);
  texture_.store(nullptr, std::memory_order_release);
  shown_ = nullptr;
  releaseList.Queue(std::move(shownBefore_));
  releaseList.Queue(std::move(newest_));
}

Texture* TextureSlot::SettleForDrawing(TextureReleaseList& releaseList, const std::function<bool(Texture&)>& upload) {
  Texture* newest = Peek();
  if (newest == nullptr) return nullptr;
  // A producer may replace `newest` meanwhile; it then waits in the release
  // list, which only this thread empties, so it stays valid for this frame.
  const bool uploaded = upload(*newest);
  std::lock_guard lock(mutex_);
  // A replacement arrived during the upload: shown_ is left as it was, and the new texture is
  // settled next frame.
  if (newest_.get() != newest) return uploaded ? newest : nullptr;
  if (uploaded) {
    // The picture shown before was drawn in an earlier frame; the next ReleaseAll frees it.
    releaseList.Queue(std::move(shownBefore_));
    shown_ = newest;
    return newest;
  }
  // Back to the picture shown before, if there is one.
  if (shown_ == newest) shown_ = nullptr;
  // When shownBefore_ is empty the slot becomes empty. The failed texture is not tried again.
  std::unique_ptr<Texture> failed = std::exchange(newest_, std::move(shownBefore_));
  texture_.store(newest_.get(), std::memory_order_release);
  releaseList.Queue(std::move(failed));
  return newest_.get();
}

}  // namespace tarsel
