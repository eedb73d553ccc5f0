/*
 * Reads only plain 24- and 32-bit bottom-up BMP files into a float OwnedImage. ParseBmpHeader
 * takes the fixed header bytes and accepts a layout only when its stated image size equals width ×
 * height × bytes per pixel. ReadBmpFile reads all pixel bytes at once and turns each pixel into
 * channels scaled 0 to 1, flipping the rows so the file's bottom row ends last.
 */
#include "imagefiles/bmp_fallback.h"

#include <cstdint>
#include <memory>
#include <new>

#include "imagefiles/photo_decoding.h"
#include "platform/byte_order.h"

namespace tarsel {

std::optional<BmpLayout> ParseBmpHeader(std::span<const std::uint8_t, kBmpHeaderBytes> header) {
  if (header[0] != 'B' || header[1] != 'M') return std::nullopt;
  BmpLayout layout;
  layout.width = static_cast<std::int32_t>(ReadLittleEndian32(&header[18]));
  layout.height = static_cast<std::int32_t>(ReadLittleEndian32(&header[22]));
  const unsigned bits = header[28] | (header[29] << 8);
  layout.imageSize = ReadLittleEndian32(&header[34]);
  layout.pixelOffset = ReadLittleEndian32(&header[10]);
  layout.dotsPerMeterX = static_cast<std::int32_t>(ReadLittleEndian32(&header[38]));
  layout.dotsPerMeterY = static_cast<std::int32_t>(ReadLittleEndian32(&header[42]));
  // A negative height (top-down rows) or width is not read by this fallback.
  if (layout.width <= 0 || layout.height <= 0 || layout.imageSize == 0) return std::nullopt;
  if (bits != 24 && bits != 32) return std::nullopt;
  layout.bytesPerPixel = static_cast<int>(bits / 8);
  // Both sides are below 2^31: their product fits, the bytes' may not.
  const std::int64_t pixels = std::int64_t{layout.width} * layout.height;
  // Row padding is not allowed. 100 × 50 at 24 bits needs exactly 15000 bytes, but a width of 101
  // pads rows to 304 bytes, so its 15200 bytes do not match 15150 and the file is refused.
  if (pixels > UINT32_MAX || pixels * layout.bytesPerPixel != layout.imageSize) return std::nullopt;
  return layout;
}

std::optional<BmpLayout> ReadBmpFile(const platform::ReadOnlyFile& file, OwnedImage& image, int channels) {
  if (!file.IsOpen() || channels < 1 || channels > 4) return std::nullopt;
  std::uint8_t header[kBmpHeaderBytes];
  if (!file.ReadAt(0, header, kBmpHeaderBytes)) return std::nullopt;
  const auto layout = ParseBmpHeader(std::span<const std::uint8_t, kBmpHeaderBytes>(header));
  if (!layout) return std::nullopt;
  const std::int64_t width = layout->width;
  const std::int64_t height = layout->height;
  if (width * height > kMaxPhotoPixels) return std::nullopt;
  // Every pixel byte must lie inside the file.
  if (std::int64_t{layout->pixelOffset} + layout->imageSize > file.Size()) return std::nullopt;

  // The allocation does not throw; when it or the read fails, the result is none.
  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[layout->imageSize]);
  if (!pixels || !file.ReadAt(layout->pixelOffset, pixels.get(), layout->imageSize)) return std::nullopt;
  if (!image.Allocate(layout->width, layout->height, channels)) return std::nullopt;

  // Output channels R, G, B, A come from file bytes 2, 1, 0 and 3.
  static constexpr int kFileByteOfChannel[4] = {2, 1, 0, 3};  // B, G, R, A in the file
  const int bytesPerPixel = layout->bytesPerPixel;
  for (std::int64_t r = 0; r < height; ++r) {
    const std::uint8_t* in = pixels.get() + r * width * bytesPerPixel;
    // File row r, counted from the bottom, goes to image row height − 1 − r.
    float* out = image.data + (height - 1 - r) * width * channels;
    for (std::int64_t x = 0; x < width; ++x, in += bytesPerPixel, out += channels) {
      for (int j = 0; j < channels; ++j) {
        const int at = kFileByteOfChannel[j];
        // A byte of 128 gives about 0.502. Without a fourth byte, alpha is 1 and any other missing
        // channel 0.
        out[j] = at < bytesPerPixel ? in[at] / 255.0f : (j == 3 ? 1.0f : 0.0f);
      }
    }
  }
  return layout;
}

}  // namespace tarsel
