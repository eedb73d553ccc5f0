// BMP photos, read by the program itself: the Windows headers (core, info
// and its later versions), palettes of 1, 4 and 8 bits, 16- and 32-bit
// pixels with or without bit masks, 24-bit pixels, and the 4- and 8-bit run
// lengths. Every offset and size is checked against the file before use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "imagefiles/photo_decoding.h"
#include "platform/read_only_file.h"

namespace tarsel {

// Enough of a file's start for every header the reader knows: the file
// header, the largest info header and the masks after a short one.
inline constexpr std::size_t kBmpHeadBytes = 14 + 124 + 16;

struct BmpInfo {
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool topDown = false;  // rows stored from the top (a negative height)
  int bitsPerPixel = 0;
  enum class Coding { kPlain, kRle8, kRle4, kMasks } coding = Coding::kPlain;
  // Channel masks of 16- and 32-bit pixels (red, green, blue, alpha); an
  // alpha mask of 0 means no alpha.
  std::uint32_t masks[4] = {};
  std::int64_t paletteOffset = 0;
  int paletteEntries = 0;     // 0 for pixels without a palette
  int paletteEntryBytes = 4;  // 3 in the old core header
  std::int64_t pixelOffset = 0;
  std::int64_t rowBytes = 0;  // of a plain row, padded to 4 bytes
  bool pixelsInFile = false;  // at least a row, or a byte of run lengths
  std::int32_t dotsPerMeterX = 0, dotsPerMeterY = 0;
};

// Reads the headers at the start of a file of `fileSize` bytes. None with
// `reason` for a file that cannot be a BMP picture or whose palette or
// pixels lie outside the file; `unknownLayout` tells when only the info
// header's size or kind is unknown to the reader.
std::optional<BmpInfo> ParseBmpInfo(std::span<const std::uint8_t> head, std::int64_t fileSize, std::string& reason,
                                    bool& unknownLayout);

std::optional<PhotoHeader> ReadBmpHeader(platform::ReadOnlyFile& file, std::string& reason);
DecodedPhoto DecodeBmp(platform::ReadOnlyFile& file);

}  // namespace tarsel
