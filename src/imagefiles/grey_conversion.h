// A grey photo's levels through its own grey profile (a scanner's or an
// editor's "Gray Gamma 1.8", "Dot Gain 20%") into sRGB, where the program
// works and shows it: a grey level of such a photo is not the sRGB grey of
// the same number. A grey has one value, so the conversion is a table of
// every 16-bit level, made once with LittleCMS's float transform.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pixels/image_buffer.h"

namespace tarsel {

class GreyConversion {
 public:
  // The conversion of a grey profile that can be used (see
  // UnusableProfileReason); none when LittleCMS cannot make it.
  static std::unique_ptr<GreyConversion> Make(std::span<const std::uint8_t> greyProfile);

  // The sRGB colour of 16-bit level `level` (an 8-bit level k is k × 257).
  const std::array<float, 3>& OfLevel(std::uint16_t level) const { return colours_[level]; }

  // Every pixel of `image` (3 or 4 channels, the grey in the first) gets the
  // colour of its grey, taken to the nearest 16-bit level; a fourth channel
  // is left alone. On up to `threads` threads.
  void Apply(ImageBuffer& image, int threads) const;

 private:
  GreyConversion() = default;
  std::vector<std::array<float, 3>> colours_;
};

}  // namespace tarsel
