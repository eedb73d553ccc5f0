/*
 * Decodes PNG bytes with lodepng, asking for 8-bit RGBA whatever the file's own format.
 */
#include "engine/png_picture.h"

#include <lodepng.h>

namespace tarsel {

std::optional<RgbaPicture> DecodePngRgba(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  std::vector<unsigned char> rgba;
  unsigned width = 0, height = 0;
  // A non-zero return is lodepng's error code.
  if (lodepng::decode(rgba, width, height, bytes.data(), bytes.size(), LCT_RGBA, 8) != 0) return std::nullopt;
  if (width == 0 || height == 0) return std::nullopt;
  return RgbaPicture{std::move(rgba), static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace tarsel
