#include "pixels/image_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "pixels/pixel_memory.h"

namespace tarsel {

static_assert(std::is_standard_layout_v<ImageBuffer>);
static_assert(offsetof(ImageBuffer, width) == 0);
static_assert(offsetof(ImageBuffer, height) == 4);
static_assert(offsetof(ImageBuffer, channels) == 8);
static_assert(offsetof(ImageBuffer, data) == 16);
static_assert(sizeof(ImageBuffer) == 24);

namespace {

float* AllocateFloats(std::int64_t count) {
  if (count <= 0) return nullptr;
  return static_cast<float*>(AllocatePixelBlock(static_cast<std::size_t>(count) * sizeof(float)));
}

// Whether the current block of `buffer` can hold `count` floats without
// wasting more than as much again.
bool BlockFits(const ImageBuffer& buffer, std::int64_t count) {
  if (buffer.data == nullptr || count <= 0) return false;
  const std::size_t capacity = PixelBlockCapacity(buffer.data);
  const std::size_t needed = static_cast<std::size_t>(count) * sizeof(float);
  return capacity >= needed && capacity / 2 <= needed;
}

[[noreturn]] void ThrowUnsupportedChannels(std::int32_t channels) {
  throw std::runtime_error("Can't convert image to RGB - unsupported number of channels: " + std::to_string(channels));
}

void CheckConvertibleChannels(std::int32_t channels) {
  if (channels != 1 && channels != 3 && channels != 4) ThrowUnsupportedChannels(channels);
}

// Writes `pixels` pixels of a 1-, 3- or 4-channel block as R, G, B.
void CopyPixelsAsRgb(const float* source, std::int32_t channels, float* destination, std::int64_t pixels) {
  if (channels == 3) {
    if (source != destination) std::memcpy(destination, source, static_cast<std::size_t>(pixels) * 3 * sizeof(float));
    return;
  }
  for (std::int64_t i = 0; i < pixels; ++i) {
    const float* in = source + i * channels;
    float* out = destination + i * 3;
    if (channels == 1) {
      out[0] = out[1] = out[2] = in[0];
    } else {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}

}  // namespace

std::int64_t ImageBlockFloatCount(std::int64_t width, std::int64_t height, std::int64_t channels, std::int64_t spare) {
  if (width < 0 || height < 0 || channels < 0 || spare < 0) return -1;
  // Every input is below 2^31, so width × height + 1 + spare stays below 2^63;
  // only the multiplication by the channel count and by 4 bytes can overflow.
  const std::int64_t pixels = width * height + 1 + spare;
  const std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::size_t>::max() / sizeof(float));
  const std::int64_t maxFloats = std::min<std::int64_t>(limit, std::numeric_limits<std::ptrdiff_t>::max() / 4);
  if (channels != 0 && pixels > maxFloats / channels) return -1;
  return pixels * channels;
}

std::int64_t ImageBuffer::PixelCount() const {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::int64_t>(width) * height;
}

OwnedImage::OwnedImage(std::int32_t w, std::int32_t h, std::int32_t c) {
  const std::int64_t count = ImageBlockFloatCount(w, h, c, 0);
  data = count < 0 ? nullptr : AllocateFloats(count);
  if (data == nullptr) throw std::bad_alloc();
  width = w;
  height = h;
  channels = c;
}

bool OwnedImage::Allocate(std::int32_t w, std::int32_t h, std::int32_t c) { return AllocateWithSpare(w, h, c, 0); }

bool OwnedImage::AllocateWithSpare(std::int32_t w, std::int32_t h, std::int32_t c, std::int32_t spare) {
  const std::int64_t count = ImageBlockFloatCount(w, h, c, spare);
  // The block of the last photo of a folder or batch serves the next one of
  // its size: memory already mapped costs nothing, fresh memory costs the
  // kernel a fault and a zeroing per page.
  if (BlockFits(*this, count)) {
    width = w;
    height = h;
    channels = c;
    return true;
  }
  FreeData();
  if (count <= 0) return false;
  data = AllocateFloats(count);
  if (data == nullptr) return false;
  width = w;
  height = h;
  channels = c;
  return true;
}

void OwnedImage::FreeData() {
  FreePixelBlock(data);
  data = nullptr;
  width = height = channels = 0;
}

bool OwnedImage::ConvertToRgb() {
  if (channels == 3) return true;
  CheckConvertibleChannels(channels);
  OwnedImage old(std::move(*this));
  if (!AllocateWithSpare(old.width, old.height, 3, 0)) return false;
  CopyPixelsAsRgb(old.data, old.channels, data, PixelCount());
  return true;
}

OwnedImage ImageBuffer::CopyAsRgb() const {
  OwnedImage copy(width, height, 3);
  if (!copy.HasPixels()) return copy;
  CheckConvertibleChannels(channels);
  CopyPixelsAsRgb(data, channels, copy.data, PixelCount());
  return copy;
}

void OwnedImage::LeaveToExit() { LeavePixelBlockToExit(TakeRecord().data); }

}  // namespace tarsel
