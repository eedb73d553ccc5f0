// JPEG files written with libjpeg in the layouts photos come in: the chroma
// sampling a camera or an editor chose, grey, CMYK and YCCK inks as print
// workflows store them, an embedded profile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarsel::test {

enum class JpegColours { kRgb, kGrey, kCmyk, kYcck };

struct JpegLayout {
  int width = 64;
  int height = 32;
  JpegColours colours = JpegColours::kRgb;
  // The first component's sampling factors; the others are sampled 1 × 1.
  int lumaH = 1, lumaV = 1;
  std::vector<std::uint8_t> iccProfile;  // embedded when not empty
  int quality = 100;
};

// Gives the samples of pixel (x, y), y = 0 the top row: R, G, B; a grey
// level; or C, M, Y, K as Adobe's files store them (255 for no ink).
using JpegSamples = std::function<void(int x, int y, std::uint8_t* samples)>;

std::string JpegFile(const JpegLayout& layout, const JpegSamples& samples);

// Each component's sampling factors (h, v) in the frame of the JPEG `bytes`.
std::vector<std::pair<int, int>> JpegSamplingFactors(const std::string& bytes);

// The JPEG `bytes` decoded as libjpeg gives them: R, G, B, grey, or C, M,
// Y, K as stored, row by row from the top; `components` says which.
std::vector<std::uint8_t> JpegDecodedSamples(const std::string& bytes, int& components);

}  // namespace tarsel::test
