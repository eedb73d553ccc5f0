// The one pixel container of the program: interleaved 32-bit floats, top row
// first, no padding between rows. `ImageBuffer` is a plain record that may be
// copied to look at the same pixels and cannot free them; `OwnedImage` is
// the record of the one that owns them, and frees them when it goes.
//
// The layout is binding: the inference library reads and fills this record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarsel {

class OwnedImage;

struct ImageBuffer {
  std::int32_t width = 0;
  std::int32_t height = 0;
  alignas(8) std::int32_t channels = 0;  // 1 grey, 3 RGB, 4 RGBA
  float* data = nullptr;

  ImageBuffer() = default;
  // The record of an image that is about to go would point at freed pixels.
  ImageBuffer(OwnedImage&&) = delete;
  ImageBuffer& operator=(OwnedImage&&) = delete;

  // A three-channel copy of the record (which is not changed). Throws
  // std::bad_alloc when the copy cannot be allocated and std::runtime_error
  // for a channel count other than 1, 3 or 4.
  OwnedImage CopyAsRgb() const;

  bool HasPixels() const { return data != nullptr && width > 0 && height > 0 && channels > 0; }
  // width × height, in 64 bits (0 for a record with a negative size).
  std::int64_t PixelCount() const;
  // channels × width × height: the floats of the picture itself.
  std::int64_t ValueCount() const { return PixelCount() * (channels > 0 ? channels : 0); }
};

// The record of an image that owns its block: the block goes with the image,
// or when the image is given another (an allocation, a move, an empty image
// assigned). Moved, never copied. What only reads or fills the pixels takes
// the `ImageBuffer` it is; a copy of that record looks at the pixels and
// frees nothing.
class OwnedImage : public ImageBuffer {
 public:
  OwnedImage() = default;
  // Allocates channels × (width × height + 1) floats with undefined contents;
  // throws std::bad_alloc when the block cannot be had or its size is invalid.
  OwnedImage(std::int32_t width, std::int32_t height, std::int32_t channels);
  ~OwnedImage() { FreeData(); }
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  OwnedImage(OwnedImage&& other) noexcept : ImageBuffer(other.TakeRecord()) {}
  OwnedImage& operator=(OwnedImage&& other) noexcept {
    if (this != &other) {
      FreeData();
      static_cast<ImageBuffer&>(*this) = other.TakeRecord();
    }
    return *this;
  }

  // Gives the image channels × (width × height + 1) floats with undefined
  // contents: its current block when that is large enough and not more than
  // twice the size, else a new block (the current one is freed). False
  // (image left empty) when the block cannot be allocated or the sizes are
  // negative or too large.
  bool Allocate(std::int32_t width, std::int32_t height, std::int32_t channels);
  // As Allocate, with room for `spare` further pixels after the extra one.
  bool AllocateWithSpare(std::int32_t width, std::int32_t height, std::int32_t channels, std::int32_t spare);

  // Turns the image into three channels in place (grey replicated, alpha
  // dropped). False when the new block cannot be allocated: the old block is
  // freed and the image left empty. Throws std::runtime_error for a channel
  // count other than 1, 3 or 4.
  bool ConvertToRgb();

  // Keeps the block until the process ends (see LeavePixelBlockToExit) and
  // empties the image.
  void LeaveToExit();

 private:
  // Frees the block and sets every size to 0.
  void FreeData();
  ImageBuffer TakeRecord() noexcept { return std::exchange(static_cast<ImageBuffer&>(*this), ImageBuffer()); }
};

// Floats of a block for the given sizes and spare pixels, or -1 when a size is
// negative or the block's byte size does not fit in memory's address range.
std::int64_t ImageBlockFloatCount(std::int64_t width, std::int64_t height, std::int64_t channels, std::int64_t spare);

}  // namespace tarsel
