// Pictures compared as a viewer shows them: each file's pixels through its
// own profile (sRGB when it has none) into sRGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tarsel::test {

struct ShownPicture {
  int width = 0, height = 0;
  std::vector<float> rgb;    // sRGB, 0..255, three values a pixel, top row first
  std::vector<float> alpha;  // 0..255 a pixel; 255 for a file without alpha
};

// A saved JPEG, PNG, TIFF or BMP of 8 or 16 bits a channel as shown; throws
// std::runtime_error when it cannot be read.
ShownPicture ShownAsSrgb(const std::filesystem::path& path);

// `pixels` of `channels` samples each (`bytesPerSample` 1 or 2, as
// LittleCMS's TYPE_..._8 or _16 of `format` take them), of a file whose
// profile is `profile`, as shown: LittleCMS's own conversion into sRGB,
// 0..255, three values a pixel.
std::vector<float> LittleCmsToSrgb(const std::vector<std::uint8_t>& profile, std::uint32_t format,
                                   const void* pixels, std::size_t count);

// The largest difference between two pictures' values.
float LargestDifference(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace tarsel::test
