#include "imagefiles/photo_memory.h"

#include <algorithm>
#include <cstdio>

namespace tarsel {

std::int64_t PeakBytesToOpen(const PhotoHeader& header, PhotoUse use) {
  const std::int64_t pixels = header.width * header.height;
  const std::int64_t bitmap = header.bitmapBytesPerPixel;
  const std::int64_t decoding = bitmap + std::max<std::int64_t>(bitmap, header.decoderBytesPerPixel);
  if (use == PhotoUse::kThumbnail) return pixels * decoding;
  const std::int64_t floats = (header.hasAlpha ? 4 : 3) * std::int64_t{sizeof(float)};
  return pixels * std::max({decoding, bitmap + floats, floats + kProcessingBytesPerPixel});
}

std::string ByteSizeText(std::int64_t bytes) {
  char text[32];
  if (bytes >= 1'000'000'000) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  } else {
    std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>((bytes + 999'999) / 1'000'000));
  }
  return text;
}

std::optional<std::string> MemoryRefusal(const std::string& shownPath, const PhotoHeader& header, std::int64_t need,
                                         const platform::MemoryHeadroom& headroom) {
  if (need <= headroom.bytes) return std::nullopt;
  return shownPath + " (" + std::to_string(header.width) + " × " + std::to_string(header.height) +
         " pixels) needs about " + ByteSizeText(need) + " of memory to open; only " + ByteSizeText(headroom.bytes) +
         " can be had (" + headroom.limitedBy + ")";
}

}  // namespace tarsel
