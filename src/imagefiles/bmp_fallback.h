// A plain reader for uncompressed BMP files whose info header is of a size
// the program's own BMP reader (bmp_decoding.h) does not know: it looks only
// at the fields every Windows header shares, and reads the pixels straight
// into the float image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pixels/image_buffer.h"
#include "platform/read_only_file.h"

namespace tarsel {

inline constexpr std::size_t kBmpHeaderBytes = 54;

struct BmpLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;
  int bytesPerPixel = 0;  // 3 or 4
  std::uint32_t imageSize = 0;
  std::uint32_t pixelOffset = 0;
  // The resolution the header states; 0 when it states none.
  std::int32_t dotsPerMeterX = 0;
  std::int32_t dotsPerMeterY = 0;
};

// The layout of a BMP that the fallback reads: "BM", positive width and
// height, 24 or 32 bits per pixel, and an image size equal to bytes per pixel
// × width × height (so rows without padding). None for anything else.
std::optional<BmpLayout> ParseBmpHeader(std::span<const std::uint8_t, kBmpHeaderBytes> header);

// Reads such a BMP into `image` with `channels` channels (a missing alpha is
// 1.0, other missing channels 0.0), top row first, and gives its layout.
// None for any other file, a short file or a picture above the photo pixel
// limit.
std::optional<BmpLayout> ReadBmpFile(const platform::ReadOnlyFile& file, OwnedImage& image, int channels);

}  // namespace tarsel
