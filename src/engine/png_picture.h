// The program's own PNG pictures (icons, the window icon) decoded into 8-bit
// RGBA, for whichever side shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarsel {

struct RgbaPicture {
  std::vector<unsigned char> rgba;  // 4 bytes a pixel, top row first
  int width = 0, height = 0;
};

// None when `bytes` is empty, does not decode as a PNG, or holds no pixels.
std::optional<RgbaPicture> DecodePngRgba(std::span<const std::uint8_t> bytes);

}  // namespace tarsel
