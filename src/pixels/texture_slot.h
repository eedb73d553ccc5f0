// Pictures shown on screen: the processed and unprocessed views, thumbnails
// and icons. Any thread may make a `Texture` (it only holds RGBA float
// pixels); the GUI thread gives it a GPU name the first time it draws it.
// A `TextureSlot` owns the texture it holds, and the one it showed before
// until the new one is on the GPU; a texture replaced or taken out of a slot
// goes to the engine's `TextureReleaseList`, which the GUI thread empties at
// the start of a frame, after the frame that may still have drawn it has been
// shown. Producers never wait for the GUI thread.
//
// A texture owns its GPU name through a `GpuTextureName`, shared by the
// textures that draw the same pixels: whichever of them goes last, on
// whichever thread, hands the name to the release list's queue, and the GUI
// thread deletes it with the next textures it releases.
//
// Nothing here knows the graphics library: the GPU side lives in src/ui.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tarsel {

// GPU texture names let go of by their last holder, waiting for the GUI
// thread, the only one with the graphics context, to delete them.
class GpuNameQueue {
 public:
  // Any thread. Should memory run out, the name is lost to the GPU until the
  // context goes: better than ending the program in a destructor.
  void Queue(std::uint32_t name) noexcept;
  std::vector<std::uint32_t> TakeAll();

 private:
  std::mutex mutex_;
  std::vector<std::uint32_t> names_;
};

// One GPU texture name; copies share it, and the last copy to go queues it.
class GpuTextureName {
 public:
  GpuTextureName() = default;
  // `name` (not 0), to be deleted through `queue`; empty when memory runs out.
  static GpuTextureName Owning(std::uint32_t name, std::shared_ptr<GpuNameQueue> queue);
  // 0 for none.
  std::uint32_t Get() const { return held_ ? held_->name : 0u; }
  explicit operator bool() const { return held_ != nullptr; }

 private:
  friend class Texture;
  struct Held {
    Held(std::uint32_t heldName, std::shared_ptr<GpuNameQueue> heldQueue)
        : name(heldName), queue(std::move(heldQueue)) {}
    ~Held() { queue->Queue(name); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    std::uint32_t name;
    std::shared_ptr<GpuNameQueue> queue;
  };
  explicit GpuTextureName(std::shared_ptr<const Held> held) : held_(std::move(held)) {}
  std::shared_ptr<const Held> held_;
};

class Texture {
 public:
  // A copy of width × height RGBA float pixels, rows top-down; nullptr when
  // the size is not positive, the pixels are missing or memory runs out.
  static std::unique_ptr<Texture> FromPixels(const float* rgba, int width, int height);
  // Another texture of the same picture that shares this one's pixels (no
  // copy) and its GPU texture. nullptr when memory runs out.
  std::unique_ptr<Texture> SharingPixels() const;
  // The same picture in 8-bit samples (truncated and clamped): a quarter of
  // the memory on the GPU, for pictures shown small (thumbnails) that need
  // no more depth than the display has.
  static std::unique_ptr<Texture> FromPixels8(const float* rgba, int width, int height);
  // A copy of width × height RGBA 8-bit samples, rows top-down.
  static std::unique_ptr<Texture> FromBytes(const std::uint8_t* rgba, int width, int height);
  // A texture of width × height RGBA 8-bit samples that takes `rgba` as it is
  // (no copy): the producer has written the picture straight into it and
  // writes no more. nullptr as for FromBytes.
  static std::unique_ptr<Texture> TakingBytes(std::shared_ptr<const std::uint8_t[]> rgba, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool EightBit() const { return eightBit_; }
  // What one pixel takes on the GPU: 4 bytes in 8-bit samples, else 16.
  int BytesPerPixel() const { return eightBit_ ? 4 : 16; }

  // The pixels until the GUI thread has uploaded them (then empty): floats,
  // or bytes for an 8-bit texture.
  const float* Pixels() const { return pixels_.get(); }
  const std::uint8_t* Bytes() const { return bytes_.get(); }
  bool HasPixels() const { return pixels_ != nullptr || bytes_ != nullptr; }
  void DropPixels() {
    pixels_.reset();
    bytes_.reset();
  }

  // Set by the GUI thread only: whether an upload failed, so that it is not
  // tried again every frame.
  bool uploadFailed = false;

  // The GPU texture name, 0 before the upload.
  std::uint32_t GpuName() const { return gpuName_.Get(); }

  // The textures made by SharingPixels share one GPU texture: one upload
  // serves them all, and it is freed when the last of them goes.
  // GUI thread only.
  // Takes the GPU texture of a texture sharing these pixels as this one's;
  // false when none is on the GPU.
  bool AdoptSharedGpuTexture();
  // Records `name`, the upload of this texture's pixels, as its GPU texture.
  void SetGpuTexture(GpuTextureName name);

 private:
  // What the textures sharing pixels know of their upload; it does not keep
  // the name alive.
  struct GpuShare {
    std::weak_ptr<const GpuTextureName::Held> name;
  };
  // Float pixels or 8-bit samples, whichever `bytes` or `pixels` holds.
  Texture(std::shared_ptr<const float[]> pixels, std::shared_ptr<const std::uint8_t[]> bytes,
          std::shared_ptr<GpuShare> gpuShare, int width, int height)
      : pixels_(std::move(pixels)),
        bytes_(std::move(bytes)),
        gpuShare_(std::move(gpuShare)),
        width_(width),
        height_(height),
        eightBit_(bytes_ != nullptr) {}
  // A new texture of its own (no GPU texture shared yet) over `pixels` or `bytes`.
  static std::unique_ptr<Texture> Made(std::shared_ptr<const float[]> pixels,
                                       std::shared_ptr<const std::uint8_t[]> bytes, int width, int height);
  std::shared_ptr<const float[]> pixels_;
  std::shared_ptr<const std::uint8_t[]> bytes_;
  std::shared_ptr<GpuShare> gpuShare_;
  GpuTextureName gpuName_;
  int width_ = 0;
  int height_ = 0;
  bool eightBit_ = false;
};

// Deletes one GPU texture name; the GUI thread passes its own.
using GpuNameDeleter = std::function<void(std::uint32_t name)>;

class TextureReleaseList {
 public:
  TextureReleaseList() = default;
  // Textures still queued here lose only their CPU side: their GPU names went
  // with the graphics context.
  ~TextureReleaseList() = default;
  TextureReleaseList(const TextureReleaseList&) = delete;
  TextureReleaseList& operator=(const TextureReleaseList&) = delete;

  // Any thread; takes the list's mutex for the append only.
  void Queue(std::unique_ptr<Texture> texture);
  // GUI thread, after an upload: `name`, deleted through this list once no
  // texture draws it. Empty when memory runs out (the caller deletes it).
  GpuTextureName OwnGpuName(std::uint32_t name) const;
  // GUI thread: frees every queued texture and empties the list, then
  // deletes through `deleteName` every GPU name no texture holds any more.
  // The mutexes are held only to take the lists, so producers are not held
  // up by the GPU calls.
  void ReleaseAll(const GpuNameDeleter& deleteName);
  std::size_t QueuedCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Texture>> textures_;
  // Shared with the names, which may outlive the list (a slot emptied after
  // the window closed): their queue then goes with the last of them.
  std::shared_ptr<GpuNameQueue> gpuNames_ = std::make_shared<GpuNameQueue>();
};

class TextureSlot {
 public:
  TextureSlot() = default;
  TextureSlot(const TextureSlot&) = delete;
  TextureSlot& operator=(const TextureSlot&) = delete;

  // Puts `texture` in the slot; what the slot held before goes to
  // `releaseList`, unless it is the picture on screen, which stays until the
  // new texture is on the GPU.
  void Replace(std::unique_ptr<Texture> texture, TextureReleaseList& releaseList);
  // Empties the slot; everything it held goes to `releaseList`.
  void Clear(TextureReleaseList& releaseList);
  // The newest texture. GUI thread: it stays alive at least until the next
  // frame start, even if a producer replaces it meanwhile.
  Texture* Peek() const { return texture_.load(std::memory_order_acquire); }
  bool Empty() const { return Peek() == nullptr; }

  // GUI thread, before drawing: `upload` puts the newest texture on the GPU
  // (true when it is there). Then it is the picture on screen, and the one
  // shown before goes to `releaseList`. When it cannot be uploaded it goes to
  // `releaseList` instead and the slot goes back to the picture shown before,
  // or becomes empty when there was none. Returns the texture to draw.
  Texture* SettleForDrawing(TextureReleaseList& releaseList, const std::function<bool(Texture&)>& upload);

 private:
  mutable std::mutex mutex_;  // between producers and the GUI thread's settling
  std::unique_ptr<Texture> newest_;
  // newest_, for Peek without the mutex; changed with newest_, under it.
  std::atomic<Texture*> texture_{nullptr};
  // The picture on screen while it is no longer the newest texture.
  std::unique_ptr<Texture> shownBefore_;
  // The picture on screen: newest_, shownBefore_ or none.
  const Texture* shown_ = nullptr;
};

}  // namespace tarsel
