// Photo-like JPEG files for the benchmarks: smooth gradients with grain, so
// that the encoder and decoder see the detail of a real photo rather than
// flat areas.
#pragma once

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace tarsel::bench {

enum class PhotoLook {
  kSweep,     // colour sweeps across the frame, saturated in the corners
  kPortrait,  // skin tones before a darker background, as in a portrait
};

// Writes a width × height JPEG to `path` (with `profile` embedded when it is
// not empty); aborts when it cannot, since no figure would mean anything.
inline void WritePhotoLikeJpeg(const std::filesystem::path& path, int width, int height,
                               const std::vector<std::uint8_t>& profile = {}, PhotoLook look = PhotoLook::kSweep,
                               unsigned seed = 7) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
  if (bitmap == nullptr) std::abort();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, y);
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      int rgb[3];
      if (look == PhotoLook::kSweep) {
        rgb[0] = static_cast<int>(200 * fx + 30);
        rgb[1] = static_cast<int>(120 + 80 * std::sin(6 * fy));
        rgb[2] = static_cast<int>(220 * fy * fx + 20);
      } else {
        const double dx = fx - 0.5, dy = fy - 0.45;
        const bool face = dx * dx + dy * dy * 0.5 < 0.08;
        const double shade = face ? 0.65 + 0.3 * (1 - fy) : 0.12 + 0.1 * fy;
        rgb[0] = static_cast<int>(255 * shade);
        rgb[1] = static_cast<int>(255 * shade * (face ? 0.75 : 0.9));
        rgb[2] = static_cast<int>(255 * shade * (face ? 0.62 : 1.0));
      }
      for (int k = 0; k < 3; ++k) {
        const int stored = k == 0 ? FI_RGBA_RED : k == 1 ? FI_RGBA_GREEN : FI_RGBA_BLUE;
        row[x * 3 + stored] = static_cast<BYTE>(std::clamp(rgb[k] + grain(random), 0, 255));
      }
    }
  }
  if (!profile.empty()) {
    std::vector<std::uint8_t> bytes = profile;
    FreeImage_CreateICCProfile(bitmap, bytes.data(), static_cast<long>(bytes.size()));
  }
  const bool saved = FreeImage_Save(FIF_JPEG, bitmap, path.c_str(), JPEG_QUALITYGOOD);
  FreeImage_Unload(bitmap);
  if (!saved) std::abort();
}

}  // namespace tarsel::bench
